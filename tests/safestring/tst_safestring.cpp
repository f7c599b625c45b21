// Tests of SafeString: how construction, copying and every string operation set the marks.
#include <quillet/safestring.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QVariant>
#include <QtTest/QTest>

#include <functional>

using namespace Quillet;

namespace
{

// An in-place operation on the owner's text; returns what the operation
// returned (the owner for most, null for the ones that return nothing).
using InPlaceOp = std::function<const SafeString *(SafeString &)>;
// A deriving operation on the owner's text.
using DerivingOp = std::function<SafeString(const SafeString &)>;

// What becomes of the owner's mark: kept as it was, forced, or taken from an argument.
enum MarkRule { Keeps, BecomesNotSafe, BecomesSafe };

// Test fixture with the safe mark. The returned temporary is const, so calls in this test can only
// bind it to parameters that leave it unchanged.
const SafeString safe(const QString &text)
{
    return SafeString(text, SafeString::Safe);
}

// Counterpart of safe(). Marks are passed by enumerator here; the tables below pass them as bool.
const SafeString unsafe(const QString &text)
{
    return SafeString(text, SafeString::NotSafe);
}

// QCOMPARE prints QStrings but not the QString subclass behind string().
QString plain(const SafeString &str)
{
    // The conversion copies the text out as a plain QString, so nothing done to the result can
    // reach the owner or its marks.
    return str.string();
}

// Runs write on a debug stream that collects into a string, so two ways of printing can be
// compared character by character.
QString debugText(const std::function<void(QDebug)> &write)
{
    QString out;
    // The QDebug is a temporary handed over by value, so it is gone when this statement ends and
    // out is complete before it is returned.
    write(QDebug(&out));
    return out;
}

} // namespace

// The macro specializes a Qt template, so it has to stand outside the unnamed namespace. The
// function types need it to travel through QFETCH as test data.
Q_DECLARE_METATYPE(InPlaceOp)
Q_DECLARE_METATYPE(DerivingOp)
Q_DECLARE_METATYPE(MarkRule)

class TestSafeString : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in declaration order. A slot ending in _data is not a test:
    // it fills the table for the slot of the same name, which then runs once per row.
    void construction_data();
    void construction();
    void copyAndAssignment();
    void concatenation_data();
    void concatenation();
    void equality();
    void inPlaceOperations_data();
    void inPlaceOperations();
    void derivingOperations_data();
    void derivingOperations();
    void split();
    void nestedStringAssignment();
    void containersKeepOwners();
    void metaType();
};

// Covers the default constructor and the two ways of giving the initial mark, bool and enumerator.
// The expected mark is a bool in both cases.
void TestSafeString::construction_data()
{
    QTest::addColumn<SafeString>("str");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isSafe");

    // A default-constructed SafeString is empty and not safe, so safety has to be asked for.
    QTest::newRow("default") << SafeString() << QString() << false;
    QTest::newRow("bool true") << SafeString(QStringLiteral("x"), true) << QStringLiteral("x") << true;
    QTest::newRow("bool false") << SafeString(QStringLiteral("x"), false) << QStringLiteral("x") << false;
    // Safe has the value 0, which would turn into false if the enumerator were taken as a bool.
    // This row and the next show that the enumerator's meaning decides, not its number.
    QTest::newRow("Safe") << SafeString(QStringLiteral("<b>"), SafeString::Safe) << QStringLiteral("<b>") << true;
    QTest::newRow("NotSafe") << SafeString(QStringLiteral("<b>"), SafeString::NotSafe) << QStringLiteral("<b>")
                             << false;
}

void TestSafeString::construction()
{
    QFETCH(SafeString, str);
    QFETCH(QString, text);
    QFETCH(bool, isSafe);

    // The cast gives both sides the type QString, which QCOMPARE needs, without copying the text.
    QCOMPARE(static_cast<const QString &>(str.string()), text);
    QCOMPARE(str.isSafe(), isSafe);
    // No constructor sets the needs-escape flag; it starts cleared whatever the safety mark is.
    QCOMPARE(str.needsEscape(), false);
    // The numbers run against the bool convention: Safe is 0 and NotSafe is 1. Code that stores or
    // casts the enumerators depends on them.
    QCOMPARE(int(SafeString::Safe), 0);
    QCOMPARE(int(SafeString::NotSafe), 1);
}

// The text object behind string() changes the mark of the SafeString it belongs to. After each
// copy or assignment an edit is made through string(), to prove that the edit reaches the new
// object's mark and not the original's.
void TestSafeString::copyAndAssignment()
{
    SafeString original(QStringLiteral("abc"), SafeString::Safe);
    // Both marks are set to their non-default values, so a copy that lost either one would show.
    original.setNeedsEscape(true);

    // A copy keeps both marks, and its text operations touch only the copy.
    SafeString copy(original);
    QVERIFY(copy.isSafe());
    QVERIFY(copy.needsEscape());
    // Appending a plain QString clears the mark. If the copied text still reported to original,
    // copy would stay safe and original would lose its mark.
    copy.string().append(QStringLiteral("x"));
    QVERIFY(!copy.isSafe());
    QVERIFY(original.isSafe());
    QCOMPARE(plain(original), QStringLiteral("abc"));

    SafeString assigned;
    assigned = original;
    QCOMPARE(plain(assigned), QStringLiteral("abc"));
    QVERIFY(assigned.isSafe());
    QVERIFY(assigned.needsEscape());
    // The same check for assignment, with chop as the edit: "abc" becomes "ab" in assigned, while
    // original keeps its text and mark.
    assigned.string().chop(1);
    QVERIFY(!assigned.isSafe());
    QVERIFY(original.isSafe());
    QCOMPARE(plain(original), QStringLiteral("abc"));

    // Assigning an object to itself changes nothing.
    SafeString &alias = original;
    // Comparing addresses checks that assignment returns the object itself and not a copy.
    QCOMPARE(&(original = alias), &original);
    QCOMPARE(plain(original), QStringLiteral("abc"));
    QVERIFY(original.isSafe());
    QVERIFY(original.needsEscape());
    // After the self-assignment the text must still belong to original, so this edit has to clear
    // original's mark.
    original.string().prepend(QStringLiteral("y"));
    QVERIFY(!original.isSafe());

    // The flags are only ever set explicitly.
    SafeString flags;
    // A default-constructed object is not safe, so this shows setSafety raising the mark without
    // any change of text.
    flags.setSafety(SafeString::Safe);
    QVERIFY(flags.isSafe());
    flags.setNeedsEscape(true);
    QVERIFY(flags.needsEscape());
    flags.setNeedsEscape(false);
    QVERIFY(!flags.needsEscape());
}

// The results are computed here, while the table is built; concatenation() only compares them. The
// + rows come first, then the += rows, which share one growing string.
void TestSafeString::concatenation_data()
{
    QTest::addColumn<SafeString>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isSafe");
    QTest::addColumn<bool>("needsEscape");

    // Takes its argument by value, so the flag is set on a copy. This also makes it usable with
    // the const results of safe() and unsafe().
    const auto flagged = [](SafeString s) {
        s.setNeedsEscape(true);
        return s;
    };

    // The sum is safe only if both operands are; the next two rows put the unsafe operand on
    // either side.
    QTest::newRow("safe + safe") << safe(QStringLiteral("a")) + safe(QStringLiteral("b")) << QStringLiteral("ab")
                                 << true << false;
    QTest::newRow("safe + unsafe") << safe(QStringLiteral("a")) + unsafe(QStringLiteral("b")) << QStringLiteral("ab")
                                   << false << false;
    QTest::newRow("unsafe + safe") << unsafe(QStringLiteral("a")) + safe(QStringLiteral("b")) << QStringLiteral("ab")
                                   << false << false;
    // A plain QString carries no mark and counts as not safe.
    QTest::newRow("safe + QString") << safe(QStringLiteral("a")) + QStringLiteral("b") << QStringLiteral("ab") << false
                                    << false;
    // Both operands carry the needs-escape flag and the sum still starts without it, because +
    // builds a new object. With += the left operand lives on and keeps its flag, as the rows below
    // show.
    QTest::newRow("+ drops the flag") << flagged(safe(QStringLiteral("a"))) + flagged(safe(QStringLiteral("b")))
                                      << QStringLiteral("ab") << true << false;

    // One object runs through the next three rows: "a", then "ab" safe, "abc" not safe, "abcd" not
    // safe. Each row stores a copy of s at that moment, so later steps don't alter earlier rows,
    // but the order of the statements matters.
    SafeString s = flagged(safe(QStringLiteral("a")));
    s += safe(QStringLiteral("b"));
    QTest::newRow("safe += safe") << s << QStringLiteral("ab") << true << true;
    s += unsafe(QStringLiteral("c"));
    QTest::newRow("safe += unsafe") << s << QStringLiteral("abc") << false << true;
    // The previous step left s not safe. Without raising the mark again, the next row could not
    // show that a QString clears it.
    s.setSafety(SafeString::Safe);
    s += QStringLiteral("d");
    QTest::newRow("safe += QString") << s << QStringLiteral("abcd") << false << true;
    // Adding safe text with += does not raise the mark of an unsafe left operand.
    SafeString u = unsafe(QStringLiteral("a"));
    u += safe(QStringLiteral("b"));
    QTest::newRow("unsafe += safe") << u << QStringLiteral("ab") << false << false;
}

void TestSafeString::concatenation()
{
    QFETCH(SafeString, result);
    QFETCH(QString, text);
    QFETCH(bool, isSafe);
    QFETCH(bool, needsEscape);

    QCOMPARE(plain(result), text);
    QCOMPARE(result.isSafe(), isSafe);
    QCOMPARE(result.needsEscape(), needsEscape);

    // This part uses no row data. It checks that both forms of += return the left operand itself,
    // so calls can be chained.
    SafeString target = safe(QStringLiteral("x"));
    QCOMPARE(&(target += QStringLiteral("y")), &target);
    QCOMPARE(&(target += safe(QStringLiteral("y"))), &target);
}

// Equality looks at the text alone: neither the safety mark nor the needs-escape flag takes part.
// Two equal SafeStrings may therefore still differ in how they have to be treated on output.
void TestSafeString::equality()
{
    SafeString flagged = safe(QStringLiteral("x"));
    flagged.setNeedsEscape(true);

    QVERIFY(safe(QStringLiteral("x")) == unsafe(QStringLiteral("x")));
    QVERIFY(flagged == unsafe(QStringLiteral("x")));
    // Both operators are tried on the same pair, so == and != are shown to agree.
    QVERIFY(!(safe(QStringLiteral("x")) == safe(QStringLiteral("y"))));
    QVERIFY(safe(QStringLiteral("x")) != safe(QStringLiteral("y")));
    QVERIFY(unsafe(QStringLiteral("x")) == QStringLiteral("x"));
    // Comparison with a QString is case-sensitive.
    QVERIFY(!(unsafe(QStringLiteral("x")) == QStringLiteral("X")));
    // As with QString, a null text equals a null or an empty one.
    QVERIFY(SafeString() == QString());
    QVERIFY(SafeString() == QStringLiteral(""));
}

// Every row runs on a safe and on an unsafe owner holding "abcab".
void TestSafeString::inPlaceOperations_data()
{
    // The order of the columns must match the order of the values streamed in row below. Two
    // columns are bool, so swapping their values would not be noticed as a type error.
    QTest::addColumn<bool>("ownerSafe");
    QTest::addColumn<InPlaceOp>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("resultSafe");

    // Adds two table rows for one operation, one per initial mark, and works out the expected mark
    // from the rule. With Keeps the pair expects true and false, with BecomesSafe true and true,
    // with BecomesNotSafe false and false.
    const auto row = [](const char *name, MarkRule rule, const QString &text, const InPlaceOp &op) {
        for (const bool ownerSafe : {true, false}) {
            const bool resultSafe = rule == Keeps ? ownerSafe : rule == BecomesSafe;
            QTest::addRow("%s on %s", name, ownerSafe ? "safe" : "unsafe") << ownerSafe << op << text << resultSafe;
        }
    };
    // The operations run after this function has returned, so the lambdas capture these strings by
    // value; captured by reference they would dangle.
    const QString x = QStringLiteral("x");
    const QString ab = QStringLiteral("ab");
    // Static arrays outlive this function and need no capture. They hold two characters although
    // several calls pass a size of 1, so a call that ignored the size would show up as "xy" in the
    // text.
    static const QChar xChar[] = {u'x', u'y'};
    static const ushort xUtf16[] = {u'x', u'y'};
    static const QChar abChars[] = {u'a', u'b'};

    // append: a SafeString only lowers the mark, anything else clears it.
    row("append(safe SafeString)", Keeps, QStringLiteral("abcabx"),
        [=](SafeString &s) { return &s.string().append(safe(x)); });
    row("append(unsafe SafeString)", BecomesNotSafe, QStringLiteral("abcabx"),
        [=](SafeString &s) { return &s.string().append(unsafe(x)); });
    row("append(QString)", BecomesNotSafe, QStringLiteral("abcabx"),
        [=](SafeString &s) { return &s.string().append(x); });
    row("append(QLatin1String)", BecomesNotSafe, QStringLiteral("abcabx"),
        [](SafeString &s) { return &s.string().append(QLatin1String("x")); });
    row("append(QChar)", BecomesNotSafe, QStringLiteral("abcabx"),
        [](SafeString &s) { return &s.string().append(QChar(u'x')); });

    // fill with a size replaces the whole text and its length: five characters become "zz".
    row("fill", BecomesNotSafe, QStringLiteral("zz"), [](SafeString &s) { return &s.string().fill(u'z', 2); });

    // insert: plain text leaves the mark alone.
    row("insert(safe SafeString)", Keeps, QStringLiteral("axbcab"),
        [=](SafeString &s) { return &s.string().insert(1, safe(x)); });
    row("insert(unsafe SafeString)", BecomesNotSafe, QStringLiteral("axbcab"),
        [=](SafeString &s) { return &s.string().insert(1, unsafe(x)); });
    row("insert(QString)", Keeps, QStringLiteral("axbcab"), [=](SafeString &s) { return &s.string().insert(1, x); });
    row("insert(QLatin1String)", Keeps, QStringLiteral("axbcab"),
        [](SafeString &s) { return &s.string().insert(1, QLatin1String("x")); });
    // Only the first of the two characters in xChar is inserted, at index 1, between "a" and
    // "bcab".
    row("insert(QChar *, size)", Keeps, QStringLiteral("axbcab"),
        [](SafeString &s) { return &s.string().insert(1, xChar, 1); });
    row("insert(QChar)", Keeps, QStringLiteral("axbcab"),
        [](SafeString &s) { return &s.string().insert(1, QChar(u'x')); });

    // prepend follows the rules of append, not those of insert: a QString, QLatin1String or QChar
    // clears the mark.
    row("prepend(safe SafeString)", Keeps, QStringLiteral("xabcab"),
        [=](SafeString &s) { return &s.string().prepend(safe(x)); });
    row("prepend(unsafe SafeString)", BecomesNotSafe, QStringLiteral("xabcab"),
        [=](SafeString &s) { return &s.string().prepend(unsafe(x)); });
    row("prepend(QString)", BecomesNotSafe, QStringLiteral("xabcab"),
        [=](SafeString &s) { return &s.string().prepend(x); });
    row("prepend(QLatin1String)", BecomesNotSafe, QStringLiteral("xabcab"),
        [](SafeString &s) { return &s.string().prepend(QLatin1String("x")); });
    row("prepend(QChar)", BecomesNotSafe, QStringLiteral("xabcab"),
        [](SafeString &s) { return &s.string().prepend(QChar(u'x')); });

    // Taking text out clears the mark too, although nothing new comes in. Here "bc" goes from
    // "abcab", which leaves "aab".
    row("remove(position, n)", BecomesNotSafe, QStringLiteral("aab"),
        [](SafeString &s) { return &s.string().remove(1, 2); });
    row("remove(QChar)", BecomesNotSafe, QStringLiteral("bcb"),
        [](SafeString &s) { return &s.string().remove(QChar(u'a')); });
    row("remove(QChar, case-insensitive)", BecomesNotSafe, QStringLiteral("bcb"),
        [](SafeString &s) { return &s.string().remove(QChar(u'A'), Qt::CaseInsensitive); });
    // The mark of the text to remove has no influence: safe text here and a plain QString in the
    // next row give the same result.
    row("remove(safe SafeString)", BecomesNotSafe, QStringLiteral("c"),
        [=](SafeString &s) { return &s.string().remove(safe(ab)); });
    row("remove(QString)", BecomesNotSafe, QStringLiteral("c"), [=](SafeString &s) { return &s.string().remove(ab); });
    // The pattern needs a character after the "b", so it matches "bc" but not the final "b", which
    // leaves "aab".
    row("remove(QRegularExpression)", BecomesNotSafe, QStringLiteral("aab"),
        [](SafeString &s) { return &s.string().remove(QRegularExpression(QStringLiteral("b."))); });

    // replace: a SafeString replacement hands its mark on, whatever the owner had.
    row("replace(pos, n, safe SafeString)", BecomesSafe, QStringLiteral("axab"),
        [=](SafeString &s) { return &s.string().replace(1, 2, safe(x)); });
    row("replace(pos, n, unsafe SafeString)", BecomesNotSafe, QStringLiteral("axab"),
        [=](SafeString &s) { return &s.string().replace(1, 2, unsafe(x)); });
    row("replace(pos, n, QString)", BecomesNotSafe, QStringLiteral("axab"),
        [=](SafeString &s) { return &s.string().replace(1, 2, x); });
    row("replace(pos, n, QChar *, size)", BecomesNotSafe, QStringLiteral("axab"),
        [](SafeString &s) { return &s.string().replace(1, 2, xChar, 1); });
    row("replace(pos, n, QChar)", BecomesNotSafe, QStringLiteral("axab"),
        [](SafeString &s) { return &s.string().replace(1, 2, QChar(u'x')); });
    // The searched text is unsafe and the result is safe, so only the replacement's mark counts.
    // The next row swaps the two marks and gets the opposite result.
    row("replace(SafeString, safe SafeString)", BecomesSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(unsafe(ab), safe(x)); });
    row("replace(SafeString, unsafe SafeString)", BecomesNotSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(safe(ab), unsafe(x)); });
    // "AB" finds both "ab" only because the comparison ignores case; otherwise the text would stay
    // "abcab".
    row("replace(SafeString, SafeString, case-insensitive)", BecomesSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(safe(QStringLiteral("AB")), safe(x), Qt::CaseInsensitive); });
    // The type of the searched text matters as well: with a plain QString there, the result is not
    // safe even though the replacement is. The QLatin1String row further down gives safe for the
    // same replacement.
    row("replace(QString, safe SafeString)", BecomesNotSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(ab, safe(x)); });
    row("replace(safe SafeString, QString)", BecomesNotSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(safe(ab), x); });
    row("replace(QString, QString)", BecomesNotSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(ab, x); });
    // The sizes 2 and 1 belong to the two arrays in turn: all of abChars is searched for, and only
    // the "x" of xChar replaces it.
    row("replace(QChar *, QChar *)", BecomesNotSafe, QStringLiteral("xcx"),
        [](SafeString &s) { return &s.string().replace(abChars, 2, xChar, 1); });
    // Both "a" characters are replaced, so "abcab" becomes "xbcxb".
    row("replace(QChar, safe SafeString)", BecomesSafe, QStringLiteral("xbcxb"),
        [=](SafeString &s) { return &s.string().replace(QChar(u'a'), safe(x)); });
    row("replace(QChar, unsafe SafeString)", BecomesNotSafe, QStringLiteral("xbcxb"),
        [=](SafeString &s) { return &s.string().replace(QChar(u'a'), unsafe(x)); });
    row("replace(QChar, QString)", BecomesNotSafe, QStringLiteral("xbcxb"),
        [=](SafeString &s) { return &s.string().replace(QChar(u'a'), x); });
    row("replace(QChar, QChar)", BecomesNotSafe, QStringLiteral("xbcxb"),
        [](SafeString &s) { return &s.string().replace(QChar(u'a'), QChar(u'x')); });
    row("replace(QLatin1String, QLatin1String)", BecomesNotSafe, QStringLiteral("xcx"),
        [](SafeString &s) { return &s.string().replace(QLatin1String("ab"), QLatin1String("x")); });
    row("replace(QLatin1String, safe SafeString)", BecomesSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(QLatin1String("ab"), safe(x)); });
    row("replace(QLatin1String, unsafe SafeString)", BecomesNotSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(QLatin1String("ab"), unsafe(x)); });
    row("replace(QLatin1String, QString)", BecomesNotSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(QLatin1String("ab"), x); });
    // Here the owner takes the mark of the text that was replaced.
    row("replace(safe SafeString, QLatin1String)", BecomesSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(safe(ab), QLatin1String("x")); });
    // The searched text is what differs from the row before, and it alone turns the result from
    // safe to not safe.
    row("replace(unsafe SafeString, QLatin1String)", BecomesNotSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(unsafe(ab), QLatin1String("x")); });
    row("replace(QString, QLatin1String)", BecomesNotSafe, QStringLiteral("xcx"),
        [=](SafeString &s) { return &s.string().replace(ab, QLatin1String("x")); });
    row("replace(QChar, QLatin1String)", BecomesNotSafe, QStringLiteral("xbcxb"),
        [](SafeString &s) { return &s.string().replace(QChar(u'a'), QLatin1String("x")); });
    // As with remove, the pattern matches only "bc", so a single replacement gives "axab".
    row("replace(QRegularExpression, safe SafeString)", BecomesSafe, QStringLiteral("axab"),
        [=](SafeString &s) { return &s.string().replace(QRegularExpression(QStringLiteral("b.")), safe(x)); });
    row("replace(QRegularExpression, unsafe SafeString)", BecomesNotSafe, QStringLiteral("axab"),
        [=](SafeString &s) { return &s.string().replace(QRegularExpression(QStringLiteral("b.")), unsafe(x)); });
    row("replace(QRegularExpression, QString)", BecomesNotSafe, QStringLiteral("axab"),
        [=](SafeString &s) { return &s.string().replace(QRegularExpression(QStringLiteral("b.")), x); });

    // setNum discards the old text and its mark. The rows go through the argument types one by
    // one, since each may select an overload of its own that has to clear the mark.
    row("setNum(int)", BecomesNotSafe, QStringLiteral("-42"), [](SafeString &s) { return &s.string().setNum(-42); });
    // 42 is 2 * 16 + 10, hence "2a" in base 16.
    row("setNum(uint, 16)", BecomesNotSafe, QStringLiteral("2a"),
        [](SafeString &s) { return &s.string().setNum(42u, 16); });
    row("setNum(long)", BecomesNotSafe, QStringLiteral("42"), [](SafeString &s) { return &s.string().setNum(42l); });
    row("setNum(ulong)", BecomesNotSafe, QStringLiteral("42"), [](SafeString &s) { return &s.string().setNum(42ul); });
    row("setNum(qlonglong)", BecomesNotSafe, QStringLiteral("42"),
        [](SafeString &s) { return &s.string().setNum(qlonglong(42)); });
    // 5 is 4 + 1, hence "101" in base 2.
    row("setNum(qulonglong, 2)", BecomesNotSafe, QStringLiteral("101"),
        [](SafeString &s) { return &s.string().setNum(qulonglong(5), 2); });
    row("setNum(short)", BecomesNotSafe, QStringLiteral("42"),
        [](SafeString &s) { return &s.string().setNum(short(42)); });
    row("setNum(ushort)", BecomesNotSafe, QStringLiteral("42"),
        [](SafeString &s) { return &s.string().setNum(ushort(42)); });
    // The format 'f' with precision 2 keeps the trailing zero; the float row below uses the
    // default format and gives "2.5".
    row("setNum(double)", BecomesNotSafe, QStringLiteral("1.50"),
        [](SafeString &s) { return &s.string().setNum(1.5, 'f', 2); });
    row("setNum(float)", BecomesNotSafe, QStringLiteral("2.5"),
        [](SafeString &s) { return &s.string().setNum(2.5f); });
    row("setUnicode", BecomesNotSafe, QStringLiteral("xy"),
        [](SafeString &s) { return &s.string().setUnicode(xChar, 2); });
    row("setUtf16", BecomesNotSafe, QStringLiteral("xy"),
        [](SafeString &s) { return &s.string().setUtf16(xUtf16, 2); });

    // chop returns nothing, so the lambda returns null and inPlaceOperations() skips the check of
    // the returned object.
    row("chop", BecomesNotSafe, QStringLiteral("abc"), [](SafeString &s) {
        s.string().chop(2);
        return nullptr;
    });
    // push_back and push_front overwrite the mark: safe text makes an unsafe owner safe.
    row("push_back(safe SafeString)", BecomesSafe, QStringLiteral("abcabx"), [=](SafeString &s) {
        s.string().push_back(safe(x));
        return nullptr;
    });
    row("push_back(unsafe SafeString)", BecomesNotSafe, QStringLiteral("abcabx"), [=](SafeString &s) {
        s.string().push_back(unsafe(x));
        return nullptr;
    });
    // Compare prepend(safe SafeString), which leaves an unsafe owner unsafe; the two calls are not
    // interchangeable although the text comes out the same.
    row("push_front(safe SafeString)", BecomesSafe, QStringLiteral("xabcab"), [=](SafeString &s) {
        s.string().push_front(safe(x));
        return nullptr;
    });
    row("push_front(unsafe SafeString)", BecomesNotSafe, QStringLiteral("xabcab"), [=](SafeString &s) {
        s.string().push_front(unsafe(x));
        return nullptr;
    });
}

// Builds a fresh owner for each row, runs the operation on it and checks text, mark, flag and
// returned object.
void TestSafeString::inPlaceOperations()
{
    QFETCH(bool, ownerSafe);
    QFETCH(InPlaceOp, op);
    QFETCH(QString, text);
    QFETCH(bool, resultSafe);

    SafeString owner(QStringLiteral("abcab"), ownerSafe);
    // Set before the operation runs, so that an operation which reset the flag would be caught
    // below.
    owner.setNeedsEscape(true);
    const SafeString *returned = op(owner);

    QCOMPARE(plain(owner), text);
    QCOMPARE(owner.isSafe(), resultSafe);
    QVERIFY2(owner.needsEscape(), "text operations never touch the needs-escape flag");
    // Operations that return something must return the owner itself, so that a chained call goes
    // on working on the same SafeString.
    if (returned)
        QVERIFY(returned == &owner);
}

// Same scheme as inPlaceOperations_data(), but the operations take a const owner and return a new
// SafeString. The owner's text is a column of its own, because trimming, normalizing and changing
// case need texts that they really alter.
void TestSafeString::derivingOperations_data()
{
    QTest::addColumn<bool>("ownerSafe");
    QTest::addColumn<QString>("ownerText");
    QTest::addColumn<DerivingOp>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("resultSafe");

    const auto row = [](const char *name, MarkRule rule, const QString &ownerText, const QString &text,
                        const DerivingOp &op) {
        for (const bool ownerSafe : {true, false}) {
            // The rule now describes the mark of the derived string; the owner's own mark must not
            // change.
            const bool resultSafe = rule == Keeps ? ownerSafe : rule == BecomesSafe;
            QTest::addRow("%s on %s", name, ownerSafe ? "safe" : "unsafe")
                << ownerSafe << ownerText << op << text << resultSafe;
        }
    };
    const QString abc = QStringLiteral("abc");
    const QString csv = QStringLiteral("a,b,c");

    row("left", Keeps, abc, QStringLiteral("ab"), [](const SafeString &s) { return s.string().left(2); });
    row("right", Keeps, abc, QStringLiteral("bc"), [](const SafeString &s) { return s.string().right(2); });
    row("mid", Keeps, abc, QStringLiteral("b"), [](const SafeString &s) { return s.string().mid(1, 1); });
    row("mid to end", Keeps, abc, QStringLiteral("bc"), [](const SafeString &s) { return s.string().mid(1); });
    // Three characters are padded to a width of five, which adds two dots.
    row("leftJustified", Keeps, abc, QStringLiteral("abc.."),
        [](const SafeString &s) { return s.string().leftJustified(5, u'.'); });
    // The last argument allows cutting: with width 2 "abc" becomes "ab". Without it the longer
    // text would be left whole.
    row("leftJustified truncating", Keeps, abc, QStringLiteral("ab"),
        [](const SafeString &s) { return s.string().leftJustified(2, u'.', true); });
    row("rightJustified", Keeps, abc, QStringLiteral("..abc"),
        [](const SafeString &s) { return s.string().rightJustified(5, u'.'); });
    // Form D splits the single character U+00E9 into "e" and the combining accent U+0301. The text
    // grows from one character to two and the mark is still inherited.
    row("normalized", Keeps, QStringLiteral("\u00e9"), QStringLiteral("e\u0301"),
        [](const SafeString &s) { return s.string().normalized(QString::NormalizationForm_D); });
    row("normalized with version", Keeps, QStringLiteral("\u00e9"), QStringLiteral("e\u0301"),
        [](const SafeString &s) { return s.string().normalized(QString::NormalizationForm_D, QChar::Unicode_3_2); });
    row("repeated", Keeps, abc, QStringLiteral("abcabc"), [](const SafeString &s) { return s.string().repeated(2); });
    // Sections are counted from 0, so from 1 to 1 picks "b" out of "a,b,c".
    row("section(QChar)", Keeps, csv, QStringLiteral("b"),
        [](const SafeString &s) { return s.string().section(QChar(u','), 1, 1); });
    // The separator's own mark plays no part.
    row("section(unsafe SafeString)", Keeps, csv, QStringLiteral("b,c"),
        [](const SafeString &s) { return s.string().section(unsafe(QStringLiteral(",")), 1); });
    row("section(safe SafeString)", Keeps, csv, QStringLiteral("b,c"),
        [](const SafeString &s) { return s.string().section(safe(QStringLiteral(",")), 1); });
    // The flag keeps the separator in front of the section, which gives ",b" instead of "b".
    row("section(QString, flags)", Keeps, csv, QStringLiteral(",b"), [](const SafeString &s) {
        return s.string().section(QStringLiteral(","), 1, 1, QString::SectionIncludeLeadingSep);
    });
    // A negative index counts from the end, so -1 is the last section, "c".
    row("section(QRegularExpression)", Keeps, csv, QStringLiteral("c"),
        [](const SafeString &s) { return s.string().section(QRegularExpression(QStringLiteral("[,]")), -1); });
    // simplified also collapses whitespace inside the text: the blank, newline and blank between
    // "a" and "b" become one blank.
    row("simplified", Keeps, QStringLiteral("  a \n b "), QStringLiteral("a b"),
        [](const SafeString &s) { return s.string().simplified(); });
    row("trimmed", Keeps, QStringLiteral("  a b "), QStringLiteral("a b"),
        [](const SafeString &s) { return s.string().trimmed(); });
    // The two case conversions are the exception in this table: their result is not safe even when
    // the owner is. The sample shows that they rewrite character entities along with ordinary
    // letters.
    row("toLower", BecomesNotSafe, QStringLiteral("&AMP;"), QStringLiteral("&amp;"),
        [](const SafeString &s) { return s.string().toLower(); });
    row("toUpper", BecomesNotSafe, QStringLiteral("&amp;"), QStringLiteral("&AMP;"),
        [](const SafeString &s) { return s.string().toUpper(); });
}

void TestSafeString::derivingOperations()
{
    QFETCH(bool, ownerSafe);
    QFETCH(QString, ownerText);
    QFETCH(DerivingOp, op);
    QFETCH(QString, text);
    QFETCH(bool, resultSafe);

    SafeString owner(ownerText, ownerSafe);
    owner.setNeedsEscape(true);
    // The owner carries the needs-escape flag at this point, so a result without it proves that
    // the flag is not inherited.
    const SafeString result = op(owner);

    QCOMPARE(plain(result), text);
    QCOMPARE(result.isSafe(), resultSafe);
    QVERIFY2(!result.needsEscape(), "derived strings start without the needs-escape flag");
    // A deriving operation must leave text, mark and flag of its owner as they were.
    QCOMPARE(plain(owner), ownerText);
    QCOMPARE(owner.isSafe(), ownerSafe);
    QVERIFY(owner.needsEscape());
}

// Splitting yields plain strings without marks, so the results are checked against what
// QString::split gives for the same text, or against a literal list.
void TestSafeString::split()
{
    const QString text = QStringLiteral("a,,B,b");
    const SafeString owner(text, SafeString::Safe);
    const SafeString sep(QStringLiteral(","), SafeString::Safe);

    // Empty parts are kept by default: "a", "", "B", "b". The next line drops the empty one.
    QCOMPARE(owner.string().split(sep), text.split(u','));
    QCOMPARE(owner.string().split(sep, Qt::SkipEmptyParts), text.split(u',', Qt::SkipEmptyParts));
    // Ignoring case, both "B" and "b" separate, which gives "a,,", "," and an empty last part.
    QCOMPARE(owner.string().split(QStringLiteral("b"), Qt::KeepEmptyParts, Qt::CaseInsensitive),
             text.split(QStringLiteral("b"), Qt::KeepEmptyParts, Qt::CaseInsensitive));
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(owner.string().split(QChar(u','), Qt::SkipEmptyParts), (QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("b")}));
    // The pattern takes ",," as one separator, so no empty part arises even though none is
    // skipped.
    QCOMPARE(owner.string().split(QRegularExpression(QStringLiteral(",+"))), (QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("b")}));
    QVERIFY(owner.isSafe());
}

void TestSafeString::nestedStringAssignment()
{
    // Assigning text through string() is plain QString assignment: the
    // owner stays the owner and its marks stay as they were.
    SafeString a(QStringLiteral("a"), SafeString::Safe);
    const SafeString b(QStringLiteral("b"), SafeString::NotSafe);
    // Only the text moves: b is not safe, yet a stays safe. To take over the marks as well, the
    // SafeString itself has to be assigned, as in copyAndAssignment().
    a.string() = b.string();
    QCOMPARE(plain(a), QStringLiteral("b"));
    QVERIFY(a.isSafe());
    // Shows that the text object of a still reports to a after the assignment: the append clears
    // a's mark and leaves b's text alone.
    a.string().append(QStringLiteral("c"));
    QVERIFY(!a.isSafe());
    QCOMPARE(plain(b), QStringLiteral("b"));

    a.string() = QStringLiteral("z");
    QCOMPARE(plain(a), QStringLiteral("z"));
}

// Containers and variants move SafeStrings around; each copy must keep
// updating its own mark, not the one of the object it came from.
void TestSafeString::containersKeepOwners()
{
    QList<SafeString> list;
    // A hundred appends make the list grow repeatedly, so its elements may be moved to new storage
    // along the way.
    for (int i = 0; i < 100; ++i)
        list.append(SafeString(QString::number(i), SafeString::Safe));
    // Inserting at the front shifts every element by one place; index 50 now holds "49".
    list.insert(0, SafeString(QStringLiteral("first"), SafeString::Safe));

    // If the element still referred to an object at an earlier place, this append would change the
    // wrong mark. The loop checks all 101 elements and expects index 50 alone to have lost its
    // mark.
    list[50].string().append(QStringLiteral("!"));
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(list.at(i).isSafe(), i != 50);

    const QVariant v = QVariant::fromValue(SafeString(QStringLiteral("v"), SafeString::Safe));
    QVariant copy = v;
    // value() hands out a copy, so the append below must affect neither of the two variants.
    SafeString fromVariant = copy.value<SafeString>();
    fromVariant.string().append(QStringLiteral("w"));
    QVERIFY(!fromVariant.isSafe());
    QVERIFY(v.value<SafeString>().isSafe());
    QVERIFY(copy.value<SafeString>().isSafe());
    QCOMPARE(plain(copy.value<SafeString>()), QStringLiteral("v"));
}

// Checks what Qt's type system knows about SafeString: its name, its operators, and how variants
// construct, compare and print it.
void TestSafeString::metaType()
{
    const QMetaType type = QMetaType::fromType<SafeString>();
    QCOMPARE(type.name(), "Quillet::SafeString");
    // Lookup by name finds only registered types, and the name has to include the namespace.
    QVERIFY(QMetaType::fromName("Quillet::SafeString") == type);
    QVERIFY(type.isEqualityComparable());
    // SafeString offers equality but no ordering and no data stream operators; adding one of these
    // to the type would change the answers here.
    QVERIFY(!type.isOrdered());
    QVERIFY(!type.hasRegisteredDataStreamOperators());
    QVERIFY(type.hasRegisteredDebugStreamOperator());

    // Default construction through the meta type.
    QVariant created(type);
    // A variant made from the type alone holds a default-constructed SafeString, so it is empty
    // and not safe like the "default" row of construction_data().
    QVERIFY(created.value<SafeString>().string().isEmpty());
    QVERIFY(!created.value<SafeString>().isSafe());

    // Variant equality is text equality.
    const QVariant safeX = QVariant::fromValue(safe(QStringLiteral("x")));
    // The two variants differ in their marks and still compare equal, since the comparison goes
    // through SafeString's own equality.
    QVERIFY(safeX == QVariant::fromValue(unsafe(QStringLiteral("x"))));
    QVERIFY(safeX != QVariant::fromValue(safe(QStringLiteral("y"))));

    // A SafeString prints exactly as its text does.
    const SafeString s(QStringLiteral("a \"quoted\"\n<b>"), SafeString::Safe);
    // QDebug puts a QString in quotes and escapes special characters. The quotes and the newline
    // in the sample would expose a SafeString that printed its text raw.
    const QString expected = debugText([&](QDebug d) { d << static_cast<const QString &>(s.string()); });
    QCOMPARE(debugText([&](QDebug d) { d << s; }), expected);
    QMetaType streamer = type;
    // The value is passed as an untyped pointer, so it must point to an object of exactly the type
    // that streamer describes.
    QCOMPARE(debugText([&](QDebug d) { streamer.debugStream(d, &s); }), expected);
}

// Supplies main() with a core application only, so the test runs without a display. The moc file
// is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSafeString)

#include "tst_safestring.moc"
