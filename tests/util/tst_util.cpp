// Tests of the free value functions: truth, equality, printing, safety marks, literals and file sizes.
#include <quillet/metatype.h>
#include <quillet/safestring.h>
#include <quillet/util.h>

#include <QtCore/QCborArray>
#include <QtCore/QCborMap>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace Quillet;

// Declares __true__ as a real property, where the other objects in objectTruth get it as a dynamic
// one.
class Holder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool __true__ MEMBER m_true)
public:
    // False at first, so a Holder counts as false until a test changes it.
    bool m_true = false;
};

namespace
{

// Wraps text that counts as already fit for output, so a row can tell it from plain or unsafe
// text.
QVariant safe(const QString &text)
{
    return QVariant::fromValue(SafeString(text, SafeString::Safe));
}

QVariant unsafe(const QString &text)
{
    return QVariant::fromValue(SafeString(text, SafeString::NotSafe));
}

// Packs the number together with its enumeration, so equals can be tried on values that agree in
// one and differ in the other.
QVariant alignment(int value)
{
    return QVariant::fromValue(MetaEnumVariable(QMetaEnum::fromType<Qt::Alignment>(), value));
}

} // namespace

// The slots share no state: each takes its input from its data rows or builds it itself. Many bear
// the name of the function they test, and inside the class that name finds the slot first. Calls
// to such functions therefore need the Quillet prefix.
class TestUtil : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unescapeStringLiteral_data();
    void unescapeStringLiteral();
    void variantIsTrue_data();
    void variantIsTrue();
    void objectTruth();
    void getSafeString_data();
    void getSafeString();
    void marks();
    void typeTests_data();
    void typeTests();
    void equals_data();
    void equals();
    void toString_data();
    void toString();
    void calcFileSize_data();
    void calcFileSize();
    void calcFileSizeUnknownSystem();
    void jsonRecordsShareKeys();
};

// The inputs are written with C++ escapes on top of the template's own: the first row's input is
// the text 'it\'s' with its outer quotes, eight characters in all.
void TestUtil::unescapeStringLiteral_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("apostrophe") << u"'it\\'s'"_s << u"it's"_s;
    QTest::newRow("double quote") << u"\"a\\\"b\""_s << u"a\"b"_s;
    QTest::newRow("backslash") << u"'a\\\\b'"_s << u"a\\b"_s;
    // Only quotes and backslashes are unescaped. A backslash followed by n stays as two characters
    // and does not become a line break.
    QTest::newRow("unknown escape stays") << u"'a\\nb'"_s << u"a\\nb"_s;
    // The pairs are replaced in a fixed order, so an escaped backslash before a quote leaves "\'" first.
    QTest::newRow("order") << u"'\\\\\\''"_s << u"\\'"_s;
    // Taking off the first and last character leaves nothing here.
    QTest::newRow("quotes only") << u"''"_s << QString();
    // A single quote is too short to hold an opening and a closing one, and an empty input has
    // neither; both must give empty text without reading past the ends.
    QTest::newRow("one character") << u"'"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestUtil::unescapeStringLiteral()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(Quillet::unescapeStringLiteral(input), expected);
}

// The rows fix one rule per kind of value: numbers are true above zero, text when it is not empty,
// containers when they hold anything at all.
void TestUtil::variantIsTrue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("expected");

    QTest::newRow("invalid") << QVariant() << false;
    QTest::newRow("bool true") << QVariant(true) << true;
    QTest::newRow("bool false") << QVariant(false) << false;
    // Unlike in C++, a negative number is false.
    QTest::newRow("int -1") << QVariant(-1) << false;
    QTest::newRow("int 0") << QVariant(0) << false;
    QTest::newRow("int 1") << QVariant(1) << true;
    QTest::newRow("uint 5") << QVariant(5u) << true;
    QTest::newRow("uint 0") << QVariant(0u) << false;
    QTest::newRow("longlong -3") << QVariant(-3LL) << false;
    QTest::newRow("longlong 4") << QVariant(4LL) << true;
    QTest::newRow("ulonglong 0") << QVariant(0ULL) << false;
    // Must be compared as unsigned: read as a signed number the highest value would be -1 and
    // count as false.
    QTest::newRow("ulonglong max") << QVariant(std::numeric_limits<qulonglong>::max()) << true;
    QTest::newRow("double -0.5") << QVariant(-0.5) << false;
    QTest::newRow("double 0") << QVariant(0.0) << false;
    // Cut down to an integer this would be 0, so fractions have to be compared as they are.
    QTest::newRow("double 0.1") << QVariant(0.1) << true;
    // A NaN is not greater than zero, as any ordered comparison with it fails, so it counts as
    // false.
    QTest::newRow("double NaN") << QVariant(std::nan("")) << false;
    QTest::newRow("float 0.5") << QVariant(0.5f) << true;
    QTest::newRow("float -0.5") << QVariant(-0.5f) << false;
    // A char counts by its numeric value, unlike the QChar further down.
    QTest::newRow("char 0") << QVariant::fromValue('\0') << false;
    QTest::newRow("char a") << QVariant::fromValue('a') << true;
    // The wording does not matter, only that there is some.
    QTest::newRow("QString False") << QVariant(u"False"_s) << true;
    QTest::newRow("QString empty") << QVariant(QString()) << false;
    QTest::newRow("SafeString") << safe(u"x"_s) << true;
    QTest::newRow("SafeString empty") << safe(QString()) << false;
    QTest::newRow("list empty") << QVariant(QVariantList()) << false;
    // Only the size counts: one item is enough, even if that item is itself false.
    QTest::newRow("list of a zero") << QVariant(QVariantList{0}) << true;
    QTest::newRow("hash empty") << QVariant(QVariantHash()) << false;
    QTest::newRow("hash") << QVariant(QVariantHash{{u"a"_s, 1}}) << true;
    // Every container by its size, whatever its type.
    QTest::newRow("map") << QVariant(QVariantMap{{u"a"_s, 1}}) << true;
    QTest::newRow("map empty") << QVariant(QVariantMap()) << false;
    QTest::newRow("string list of one") << QVariant(QStringList{u"a"_s}) << true;
    QTest::newRow("string list of two") << QVariant(QStringList{u"a"_s, u"b"_s}) << true;
    QTest::newRow("string list empty") << QVariant(QStringList()) << false;
    QTest::newRow("byte array list") << QVariant::fromValue(QByteArrayList{"a", "b"}) << true;
    QTest::newRow("byte array list empty") << QVariant::fromValue(QByteArrayList()) << false;
    QTest::newRow("QList<int>") << QVariant::fromValue(QList<int>{0, 0}) << true;
    QTest::newRow("QList<int> empty") << QVariant::fromValue(QList<int>()) << false;
    QTest::newRow("QMap<QString,int>") << QVariant::fromValue(QMap<QString, int>{{u"a"_s, 0}}) << true;
    QTest::newRow("QMap<QString,int> empty") << QVariant::fromValue(QMap<QString, int>()) << false;
    QTest::newRow("std::vector<double>") << QVariant::fromValue(std::vector<double>{0.0}) << true;
    QTest::newRow("json object") << QVariant(QJsonObject{{u"a"_s, 0}}) << true;
    QTest::newRow("json object empty") << QVariant(QJsonObject()) << false;
    QTest::newRow("json array") << QVariant(QJsonArray{1, 2}) << true;
    QTest::newRow("json array empty") << QVariant(QJsonArray()) << false;
    // A JSON value is judged by what it holds, so 0, empty text, null and false are false, while
    // an array of one zero is true by its size.
    QTest::newRow("json value 0") << QVariant(QJsonValue(0)) << false;
    QTest::newRow("json value 2") << QVariant(QJsonValue(2)) << true;
    QTest::newRow("json value empty text") << QVariant(QJsonValue(u""_s)) << false;
    QTest::newRow("json value text") << QVariant(QJsonValue(u"x"_s)) << true;
    QTest::newRow("json null") << QVariant(QJsonValue(QJsonValue::Null)) << false;
    QTest::newRow("json value false") << QVariant(QJsonValue(false)) << false;
    QTest::newRow("json value array") << QVariant(QJsonValue(QJsonArray{0})) << true;
    QTest::newRow("json document") << QVariant(QJsonDocument(QJsonObject{{u"a"_s, 1}})) << true;
    // A default-made document holds neither object nor array and counts as empty.
    QTest::newRow("json document empty") << QVariant(QJsonDocument()) << false;
    QTest::newRow("cbor array") << QVariant::fromValue(QCborArray{1}) << true;
    QTest::newRow("cbor map empty") << QVariant::fromValue(QCborMap()) << false;
    // Other types count by their text.
    QTest::newRow("short 0 prints 0") << QVariant::fromValue(short(0)) << true;
    QTest::newRow("QChar") << QVariant(QChar(u'x')) << true;
    QTest::newRow("byte array empty") << QVariant(QByteArray()) << false;
    // The text "0" is not empty and so true, although the number 0 is false.
    QTest::newRow("byte array") << QVariant(QByteArray("0")) << true;
    QTest::newRow("date") << QVariant(QDate(2020, 1, 2)) << true;
}

void TestUtil::variantIsTrue()
{
    QFETCH(QVariant, value);
    QFETCH(bool, expected);
    QCOMPARE(Quillet::variantIsTrue(value), expected);
}

// An object is true unless it is null or its __true__ property says otherwise. The property may be
// dynamic or declared, and the pointer may have the type of a subclass.
void TestUtil::objectTruth()
{
    // The variant itself is valid and holds a null pointer, so the pointer has to be looked at,
    // for a subclass type as well.
    QVERIFY(!Quillet::variantIsTrue(QVariant::fromValue(static_cast<QObject *>(nullptr))));
    QVERIFY(!Quillet::variantIsTrue(QVariant::fromValue(static_cast<QTimer *>(nullptr))));

    QObject plain;
    QVERIFY(Quillet::variantIsTrue(QVariant::fromValue(&plain)));
    // QObject declares no such property, so this adds a dynamic one.
    plain.setProperty("__true__", false);
    QVERIFY(!Quillet::variantIsTrue(QVariant::fromValue(&plain)));
    // A list of one item is true as a value of its own, but here it gives false: the property's
    // value is taken as a plain bool, to which a list does not convert.
    plain.setProperty("__true__", QVariantList{1});
    QVERIFY(!Quillet::variantIsTrue(QVariant::fromValue(&plain)));

    // A subclass pointer is an object too, whatever its meta type.
    QTimer timer;
    QVERIFY(Quillet::variantIsTrue(QVariant::fromValue(&timer)));
    timer.setProperty("__true__", 0);
    QVERIFY(!Quillet::variantIsTrue(QVariant::fromValue(&timer)));

    Holder holder;
    QVERIFY(!Quillet::variantIsTrue(QVariant::fromValue(&holder)));
    holder.m_true = true;
    // Passed as a plain QObject pointer the declared property is still found, since the lookup
    // goes through the object's own meta-object.
    QVERIFY(Quillet::variantIsTrue(QVariant::fromValue(static_cast<QObject *>(&holder))));
}

// Each row gives a value, its text and whether that text counts as safe. Only a SafeString already
// marked safe comes back safe; numbers and plain text do not.
void TestUtil::getSafeString_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("safe");

    QTest::newRow("int") << QVariant(42) << u"42"_s << false;
    QTest::newRow("negative int") << QVariant(-7) << u"-7"_s << false;
    QTest::newRow("zero") << QVariant(0) << u"0"_s << false;
    // The lowest values have no positive counterpart in their type, so printing them by negating
    // first would overflow.
    QTest::newRow("lowest int") << QVariant(std::numeric_limits<int>::min()) << u"-2147483648"_s << false;
    QTest::newRow("lowest qlonglong") << QVariant(std::numeric_limits<qlonglong>::min())
                                      << u"-9223372036854775808"_s << false;
    // Twenty digits, beyond the signed range: a signed conversion would print -1.
    QTest::newRow("highest qulonglong") << QVariant(std::numeric_limits<qulonglong>::max())
                                        << u"18446744073709551615"_s << false;
    // Above the highest int, 2147483647, so it must not pass through an int on its way to text.
    QTest::newRow("uint") << QVariant(4000000000u) << u"4000000000"_s << false;
    QTest::newRow("QString") << QVariant(u"<a>"_s) << u"<a>"_s << false;
    QTest::newRow("safe SafeString") << safe(u"<b>"_s) << u"<b>"_s << true;
    QTest::newRow("unsafe SafeString") << unsafe(u"<b>"_s) << u"<b>"_s << false;
    QTest::newRow("double") << QVariant(2.5) << u"2.5"_s << false;
    QTest::newRow("bool") << QVariant(true) << u"true"_s << false;
    // A list has no text of its own here and gives an empty string, not the bracketed form that
    // toString produces.
    QTest::newRow("no conversion") << QVariant(QVariantList{1}) << QString() << false;
    QTest::newRow("invalid") << QVariant() << QString() << false;
}

void TestUtil::getSafeString()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(bool, safe);

    // The fetched variable named safe hides the helper of that name inside this function.
    const SafeString result = Quillet::getSafeString(value);
    QCOMPARE(result.string(), text);
    QCOMPARE(result.isSafe(), safe);
    // None of the rows starts with an escape request, so the conversion must not add one.
    QVERIFY(!result.needsEscape());
}

// Safety and the request to be escaped are two separate marks. The test follows how each function
// changes them and checks that the text itself stays as it was.
void TestUtil::marks()
{
    SafeString flagged(u"x"_s, SafeString::NotSafe);
    flagged.setNeedsEscape(true);
    // Going through a variant and getSafeString must not lose the request.
    QVERIFY(Quillet::getSafeString(QVariant::fromValue(flagged)).needsEscape());

    // Marking as safe changes only the safety; the earlier request to escape stays set.
    const SafeString madeSafe = markSafe(flagged);
    QVERIFY(madeSafe.isSafe());
    QVERIFY(madeSafe.needsEscape());
    QCOMPARE(madeSafe.string(), u"x"_s);

    const SafeString safeText(u"<b>"_s, SafeString::Safe);
    // Text that is already safe takes no escape request and keeps its safety.
    QVERIFY(!markForEscaping(safeText).needsEscape());
    QVERIFY(markForEscaping(safeText).isSafe());

    const SafeString once = markForEscaping(SafeString(u"<b>"_s, SafeString::NotSafe));
    QVERIFY(once.needsEscape());
    QVERIFY(!once.isSafe());
    // Asking twice is the same as asking once. The text still reads "<b>", because the mark only
    // asks for escaping and does not carry it out.
    const SafeString twice = markForEscaping(once);
    QVERIFY(twice.needsEscape());
    QVERIFY(!twice.isSafe());
    QCOMPARE(twice.string(), u"<b>"_s);
}

// Both functions look at the type of the value and not at its content.
void TestUtil::typeTests_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("isSafeString");
    QTest::addColumn<bool>("supported");

    QTest::newRow("SafeString") << safe(u"a"_s) << true << true;
    // A plain QString passes as well, so a true answer says that the value is text, not that it is
    // safe.
    QTest::newRow("QString") << QVariant(u"a"_s) << true << true;
    QTest::newRow("bool") << QVariant(false) << false << true;
    QTest::newRow("int") << QVariant(1) << false << true;
    QTest::newRow("double") << QVariant(1.5) << false << true;
    QTest::newRow("float") << QVariant(1.5f) << false << true;
    QTest::newRow("date") << QVariant(QDate(2000, 1, 1)) << false << true;
    QTest::newRow("time") << QVariant(QTime(1, 2)) << false << true;
    // An invalid date and time still counts as supported, because its type does.
    QTest::newRow("datetime") << QVariant(QDateTime()) << false << true;
    // Only some number types are supported: int, double and float are, a 64-bit integer is not.
    QTest::newRow("longlong") << QVariant(1LL) << false << false;
    QTest::newRow("QChar") << QVariant(QChar(u'a')) << false << false;
    QTest::newRow("list") << QVariant(QVariantList()) << false << false;
    QTest::newRow("invalid") << QVariant() << false << false;
}

void TestUtil::typeTests()
{
    QFETCH(QVariant, value);
    // This variable hides the function of the same name, hence the prefix on the call below.
    QFETCH(bool, isSafeString);
    QFETCH(bool, supported);
    QCOMPARE(Quillet::isSafeString(value), isSafeString);
    QCOMPARE(supportedOutputType(value), supported);
}

// Rows that mix types are given in both orders where the order could matter, as for SafeString
// with QString and int with enum.
void TestUtil::equals_data()
{
    QTest::addColumn<QVariant>("lhs");
    QTest::addColumn<QVariant>("rhs");
    QTest::addColumn<bool>("expected");

    const QVariant left = alignment(Qt::AlignLeft);
    const QVariant right = alignment(Qt::AlignRight);
    // The same number as left but under another enumeration; the two must differ although their
    // integers agree.
    const QVariant otherEnumSameValue
        = QVariant::fromValue(MetaEnumVariable(QMetaEnum::fromType<Qt::Orientation>(), Qt::AlignLeft));

    // The safety mark plays no part in the comparison, only the text does.
    QTest::newRow("safe vs unsafe text") << safe(u"a"_s) << unsafe(u"a"_s) << true;
    QTest::newRow("SafeString texts differ") << safe(u"a"_s) << safe(u"b"_s) << false;
    QTest::newRow("SafeString vs QString") << safe(u"a"_s) << QVariant(u"a"_s) << true;
    QTest::newRow("QString vs SafeString") << QVariant(u"a"_s) << unsafe(u"a"_s) << true;
    QTest::newRow("QString vs SafeString differ") << QVariant(u"a"_s) << unsafe(u"A"_s) << false;
    // Text is not turned into a number for comparing, so "1" and 1 differ.
    QTest::newRow("SafeString vs int") << unsafe(u"1"_s) << QVariant(1) << false;
    QTest::newRow("enum vs same enum") << left << alignment(Qt::AlignLeft) << true;
    QTest::newRow("enum vs other value") << left << right << false;
    QTest::newRow("enum vs other enumeration") << left << otherEnumSameValue << false;
    QTest::newRow("int vs enum") << QVariant(int(Qt::AlignRight)) << right << true;
    QTest::newRow("int vs enum differ") << QVariant(3) << right << false;
    QTest::newRow("enum vs int") << right << QVariant(int(Qt::AlignRight)) << true;
    // Only an int is compared with an enum's number. The same number as a 64-bit integer differs,
    // and so does its text in the row below.
    QTest::newRow("longlong vs enum") << QVariant(qlonglong(Qt::AlignRight)) << right << false;
    QTest::newRow("enum vs string") << right << QVariant(u"2"_s) << false;
    QTest::newRow("ints") << QVariant(2) << QVariant(2) << true;
    // Whole and fractional number types compare by value, so 2 equals 2.0.
    QTest::newRow("int vs double") << QVariant(2) << QVariant(2.0) << true;
    QTest::newRow("QStrings") << QVariant(u"x"_s) << QVariant(u"y"_s) << false;
    QTest::newRow("lists") << QVariant(QVariantList{1, u"a"_s}) << QVariant(QVariantList{1, u"a"_s}) << true;
    QTest::newRow("invalid") << QVariant() << QVariant() << true;
    // JSON values compare as the values they stand for.
    QTest::newRow("json number vs int") << QVariant(QJsonValue(3)) << QVariant(3) << true;
    QTest::newRow("json text vs SafeString") << QVariant(QJsonValue(u"a"_s)) << unsafe(u"a"_s) << true;
    QTest::newRow("SafeString vs json text") << safe(u"a"_s) << QVariant(QJsonValue(u"a"_s)) << true;
    QTest::newRow("json array vs list") << QVariant(QJsonArray{1, u"a"_s}) << QVariant(QVariantList{1, u"a"_s}) << true;
    QTest::newRow("json object vs map") << QVariant(QJsonObject{{u"k"_s, true}}) << QVariant(QVariantMap{{u"k"_s, true}})
                                        << true;
    // A JSON null stands for an invalid value, and two invalid values are equal.
    QTest::newRow("json null vs invalid") << QVariant(QJsonValue(QJsonValue::Null)) << QVariant() << true;
}

void TestUtil::equals()
{
    QFETCH(QVariant, lhs);
    QFETCH(QVariant, rhs);
    QFETCH(bool, expected);
    QCOMPARE(Quillet::equals(lhs, rhs), expected);
}

// The list form puts text as u'...' and nested lists in brackets of their own.
void TestUtil::toString_data()
{
    QTest::addColumn<QVariantList>("list");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QVariantList() << u"[]"_s;
    // The date has no printed form inside a list: its place stays empty, but the separator before
    // it is kept.
    QTest::newRow("mixed") << QVariantList{1, u"a"_s, QVariantList{2.5}, QDate(2020, 1, 1)} << u"[1, u'a', [2.5], ]"_s;
    QTest::newRow("numbers") << QVariantList{-1, 2u, 3LL, 4ULL, 0.5f} << u"[-1, 2, 3, 4, 0.5]"_s;
    // Neither markup nor an inner quote is escaped, so u'it's' comes out as it stands and the
    // result is not meant to be read back.
    QTest::newRow("text not escaped") << QVariantList{safe(u"<b>"_s), u"it's"_s} << u"[u'<b>', u'it's']"_s;
    QTest::newRow("nested empty") << QVariantList{QVariantList(), QVariantList{QVariantList{}}} << u"[[], [[]]]"_s;
    // Three items always give two separators. The bool and the invalid value print nothing between
    // them, so the 1 still stands in third place.
    QTest::newRow("skipped items keep separators") << QVariantList{true, QVariant(), 1} << u"[, , 1]"_s;
    // Items that are sequences of any type print as lists; JSON items as what they stand for.
    QTest::newRow("other sequences") << QVariantList{QStringList{u"a"_s, u"b"_s}, QVariant::fromValue(QList<int>{1, 2})}
                                     << u"[[u'a', u'b'], [1, 2]]"_s;
    QTest::newRow("json items") << QVariantList{QJsonValue(u"a"_s), QJsonValue(2), QJsonArray{3, u"b"_s}, QJsonValue()}
                                << u"[u'a', 2, [3, u'b'], ]"_s;
}

void TestUtil::toString()
{
    QFETCH(QVariantList, list);
    QFETCH(QString, expected);

    const SafeString result = Quillet::toString(list);
    QCOMPARE(result.string(), expected);
    // The result is never safe, even for a list whose text item was marked safe, so it still has
    // to be escaped for output.
    QVERIFY(!result.isSafe());
}

// Unit system 10 divides by 1000 and gives KB, MB and so on; 2 divides by 1024 and gives KiB and
// so on. The multiplier is applied to the size before a unit is chosen.
void TestUtil::calcFileSize_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("unitSystem");
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<double>("expectedSize");
    QTest::addColumn<QString>("expectedUnit");

    QTest::newRow("1500 decimal") << 1500.0 << 10 << 1.0 << 1.5 << u"KB"_s;
    QTest::newRow("1024 binary") << 1024.0 << 2 << 1.0 << 1.0 << u"KiB"_s;
    // The limits are exact: 999 stays in bytes and 1000 becomes 1 KB, while in the binary system
    // 1000 is still below 1024 and stays in bytes.
    QTest::newRow("999 decimal") << 999.0 << 10 << 1.0 << 999.0 << u"bytes"_s;
    QTest::newRow("1000 decimal") << 1000.0 << 10 << 1.0 << 1.0 << u"KB"_s;
    QTest::newRow("1000 binary") << 1000.0 << 2 << 1.0 << 1000.0 << u"bytes"_s;
    // The unit is chosen by magnitude and the sign is kept: -2048 / 1024 gives -2 KiB.
    QTest::newRow("negative binary") << -2048.0 << 2 << 1.0 << -2.0 << u"KiB"_s;
    // 1 * 1024 = 1024, which is exactly 1 KiB.
    QTest::newRow("multiplier") << 1.0 << 2 << 1024.0 << 1.0 << u"KiB"_s;
    QTest::newRow("half a byte") << 0.5 << 10 << 1.0 << 0.5 << u"bytes"_s;
    QTest::newRow("zero") << 0.0 << 10 << 1.0 << 0.0 << u"bytes"_s;
    // Only a size of exactly 1 or -1 takes the singular; a half and zero take the plural.
    QTest::newRow("one byte") << 1.0 << 10 << 1.0 << 1.0 << u"byte"_s;
    QTest::newRow("minus one byte") << -1.0 << 2 << 1.0 << -1.0 << u"byte"_s;
    QTest::newRow("megabytes") << 2.5e6 << 10 << 1.0 << 2.5 << u"MB"_s;
    QTest::newRow("gibibytes") << 3.0 * 1024 * 1024 * 1024 << 2 << 1.0 << 3.0 << u"GiB"_s;
    QTest::newRow("yottabytes") << 2e24 << 10 << 1.0 << 2.0 << u"YB"_s;
    // There is no unit above YB, so the number grows instead: 1e30 / 1e24 = 1e6.
    QTest::newRow("beyond the last unit") << 1e30 << 10 << 1.0 << 1e6 << u"YB"_s;
    // ldexp gives 5 * 2^80 exactly, and 2^80 is 1024 to the eighth power, one yobibyte.
    QTest::newRow("yobibytes") << std::ldexp(5.0, 80) << 2 << 1.0 << 5.0 << u"YiB"_s;
}

void TestUtil::calcFileSize()
{
    QFETCH(double, size);
    QFETCH(int, unitSystem);
    QFETCH(double, multiplier);
    QFETCH(double, expectedSize);
    QFETCH(QString, expectedUnit);

    const QPair<qreal, QString> result = Quillet::calcFileSize(size, unitSystem, multiplier);
    // The unit is compared first, because a wrong unit also explains a wrong number.
    QCOMPARE(result.second, expectedUnit);
    // QCOMPARE allows doubles a tiny relative difference, so rounding in the divisions does not
    // fail a row.
    QCOMPARE(result.first, expectedSize);
}

void TestUtil::calcFileSizeUnknownSystem()
{
    // Has to come before the call. It also makes the warning a requirement: the test fails if the
    // message never arrives.
    QTest::ignoreMessage(QtWarningMsg, "Unrecognized file size unit system. Falling back to decimal unit system.");
    // System 8 is neither 10 nor 2. The result is the decimal one, 1500 / 1000 = 1.5 KB, and not
    // an empty answer.
    const QPair<qreal, QString> result = Quillet::calcFileSize(1500, 8, 1);
    QCOMPARE(result.first, 1.5);
    QCOMPARE(result.second, u"KB"_s);
}

// Records of one shape hold their keys once: a large JSON context would otherwise keep a copy of every key in
// every record.
void TestUtil::jsonRecordsShareKeys()
{
    // Two rows of the same shape, each with a nested object, so that sharing is tested at the top
    // level and one level down.
    const QJsonDocument doc = QJsonDocument::fromJson(
        R"({"rows": [{"name": "a", "address": {"city": "x"}}, {"name": "b", "address": {"city": "y"}}]})");
    const QVariantList rows = templateValue(QVariant(doc.object().value(u"rows"_s))).toList();
    QCOMPARE(rows.size(), 2);
    // Maps keep their keys sorted, so firstKey is "address" in both rows, whatever the order in
    // the JSON text.
    const QVariantMap first = rows.at(0).toMap();
    const QVariantMap second = rows.at(1).toMap();
    QCOMPARE(second.value(u"name"_s), QVariant(u"b"_s));
    // Asks whether both strings use the same data block. Equal text in two separate copies would
    // pass a comparison but fails here.
    QVERIFY(first.firstKey().isSharedWith(second.firstKey()));
    const QVariantMap firstAddress = first.value(u"address"_s).toMap();
    const QVariantMap secondAddress = second.value(u"address"_s).toMap();
    // Sharing keys must not mix up values: the second row still has its own city.
    QCOMPARE(secondAddress.value(u"city"_s), QVariant(u"y"_s));
    QVERIFY(firstAddress.firstKey().isSharedWith(secondAddress.firstKey()));
}

QTEST_GUILESS_MAIN(TestUtil)

#include "tst_util.moc"
