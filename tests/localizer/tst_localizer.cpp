// Tests of the plain localizer, the type dispatch of localize() and the shared argument and count operations.
#include <quillet/abstractlocalizer.h>
#include <quillet/safestring.h>

#include "l10n/localizerhelpers_p.h"
#include "l10n/nulllocalizer_p.h"

#include <QtCore/QObject>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

#include <limits>

using namespace Quillet;

namespace
{

// Names the operation that localize() picked, with what it was given.
class RecordingLocalizer : public NullLocalizer
{
public:
    // Reduces the format to a word the expected strings can carry. A dispatch row ending in
    // ":short" therefore checks that localize() handed on QLocale::ShortFormat, and a change to
    // another format shows up as ":other".
    static QString format(QLocale::FormatType type)
    {
        return type == QLocale::ShortFormat ? QStringLiteral("short") : QStringLiteral("other");
    }
    // The int and double overloads write different prefixes, so a row shows which one was picked
    // even where the digits would look alike, as with 3 and 3.0.
    QString localizeNumber(int number) const override { return QStringLiteral("int:%1").arg(number); }
    QString localizeNumber(double number) const override { return QStringLiteral("double:%1").arg(number); }
    QString localizeDate(const QDate &, QLocale::FormatType type) const override
    {
        return QStringLiteral("date:") + format(type);
    }
    QString localizeTime(const QTime &, QLocale::FormatType type) const override
    {
        return QStringLiteral("time:") + format(type);
    }
    QString localizeDateTime(const QDateTime &, QLocale::FormatType type) const override
    {
        return QStringLiteral("datetime:") + format(type);
    }
    // The two arg() calls run one after the other, so the second also sees markers inside the
    // inserted string. A row with the text "%1" would record "string:0/%2"; keep placeholders out
    // of the strings used with this class.
    QString localizeString(const QString &string, const QVariantList &arguments) const override
    {
        return QStringLiteral("string:%1/%2").arg(string).arg(arguments.size());
    }
};

} // namespace

// Qt Test runs the private slots as test functions. A slot named like another plus "_data" fills
// the table for it, and the test then runs once per row, so the two names must stay in step.
// initTestCase() runs once before the rest.
class TestLocalizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void nullLocalizerFormats();
    void nullLocalize_data();
    void nullLocalize();
    void dispatch_data();
    void dispatch();
    void applyArguments_data();
    void applyArguments();
    void applyCount_data();
    void applyCount();
    void plural_data();
    void plural();
};

// Fixing the default locale keeps expected texts such as "1,000" independent of the machine the
// tests run on. It has to happen before a test formats a grouped number, which this slot's place
// in the run ensures.
void TestLocalizer::initTestCase()
{
    // "%Ln" groups digits as the default locale does.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestLocalizer::nullLocalizerFormats()
{
    NullLocalizer l;
    // A pushed locale and a loaded catalog must leave no trace here: currentLocale() is still
    // empty afterwards, and a directory that is not expected to exist does no harm.
    l.pushLocale(QStringLiteral("de"));
    l.loadCatalog(QStringLiteral("/nowhere"), QStringLiteral("cat"));
    QVERIFY(l.currentLocale().isEmpty());
    l.unloadCatalog(QStringLiteral("cat"));
    // One push is followed by two pops, so a pop with nothing left to remove has to be harmless as
    // well.
    l.popLocale();
    l.popLocale();

    QCOMPARE(l.localizeNumber(-42), QStringLiteral("-42"));
    // The expected text is the general format with six significant digits, so 1234567.891 becomes
    // 1.23457e+06 and loses its decimals.
    QCOMPARE(l.localizeNumber(1234567.891), QStringLiteral("1.23457e+06"));
    QCOMPARE(l.localizeNumber(0.5), QStringLiteral("0.5"));
    // The currency code leaves no mark on the result, which is the same text as for the plain
    // number.
    QCOMPARE(l.localizeMonetaryValue(1234567.891, QStringLiteral("EUR")), QStringLiteral("1.23457e+06"));
    const QDate date(2024, 3, 5);
    const QTime time(13, 4, 5);
    // The requested format is ignored: LongFormat here and NarrowFormat below both give the
    // Qt::TextDate text.
    QCOMPARE(l.localizeDate(date, QLocale::LongFormat), date.toString(Qt::TextDate));
    QCOMPARE(l.localizeTime(time, QLocale::LongFormat), time.toString(Qt::TextDate));
    QCOMPARE(l.localizeDateTime(QDateTime(date, time), QLocale::NarrowFormat),
             QDateTime(date, time).toString(Qt::TextDate));
    // Strings do get their arguments filled in, even without translation. The context string in
    // the next check does not change the outcome.
    QCOMPARE(l.localizeString(QStringLiteral("%1 and %2"), {1, QStringLiteral("b")}), QStringLiteral("1 and b"));
    QCOMPARE(l.localizeContextString(QStringLiteral("%1!"), QStringLiteral("ctx"), {QStringLiteral("hi")}),
             QStringLiteral("hi!"));
}

void TestLocalizer::nullLocalize_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    const QDate date(2024, 3, 5);
    const QTime time(13, 4, 5);
    QTest::newRow("date") << QVariant(date) << date.toString(Qt::TextDate);
    QTest::newRow("time") << QVariant(time) << time.toString(Qt::TextDate);
    QTest::newRow("datetime") << QVariant(QDateTime(date, time)) << QDateTime(date, time).toString(Qt::TextDate);
    // With no arguments passed, "%1" has nothing to take and must survive, and the markup is not
    // escaped.
    QTest::newRow("QString unchanged, markers kept") << QVariant(QStringLiteral("a %1 <b>"))
                                                     << QStringLiteral("a %1 <b>");
    // SafeString is not a type QVariant has a constructor for, so the row has to wrap it with
    // fromValue().
    QTest::newRow("SafeString") << QVariant::fromValue(SafeString(QStringLiteral("<i>"), SafeString::Safe))
                                << QStringLiteral("<i>");
    // A bool goes the way of an int and gives "1". This differs from applyArguments(), where true
    // is inserted as the word "true".
    QTest::newRow("true") << QVariant(true) << QStringLiteral("1");
    // 2.5 has an exact binary form, so widening the float to double brings in no stray digits that
    // would upset the comparison.
    QTest::newRow("float") << QVariant(2.5f) << QStringLiteral("2.5");
    QTest::newRow("double") << QVariant(1234567.891) << QStringLiteral("1.23457e+06");
    QTest::newRow("int") << QVariant(-7) << QStringLiteral("-7");
    QTest::newRow("qlonglong") << QVariant(qlonglong(12)) << QStringLiteral("12");
    // Lists, hashes and an invalid variant yield empty text. QCOMPARE treats a null and an empty
    // QString as equal, so these rows do not tell the two apart.
    QTest::newRow("list") << QVariant(QVariantList{1, 2}) << QString();
    QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("a"), 1}}) << QString();
    QTest::newRow("invalid") << QVariant() << QString();
}

void TestLocalizer::nullLocalize()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    NullLocalizer l;
    QCOMPARE(l.localize(value), expected);
}

void TestLocalizer::dispatch_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QObject object;
    QTest::newRow("date") << QVariant(QDate(2024, 1, 2)) << QStringLiteral("date:short");
    QTest::newRow("time") << QVariant(QTime(1, 2)) << QStringLiteral("time:short");
    QTest::newRow("datetime") << QVariant(QDateTime(QDate(2024, 1, 2), QTime(1, 2)))
                              << QStringLiteral("datetime:short");
    // The 0 after the slash is the size of the argument list that reached localizeString().
    QTest::newRow("QString, no arguments") << QVariant(QStringLiteral("Hi")) << QStringLiteral("string:Hi/0");
    QTest::newRow("SafeString text, mark dropped")
        << QVariant::fromValue(SafeString(QStringLiteral("<b>"), SafeString::Safe))
        << QStringLiteral("string:<b>/0");
    QTest::newRow("double") << QVariant(1.5) << QStringLiteral("double:1.5");
    // There is no float overload, so floats are expected at the double one.
    QTest::newRow("float") << QVariant(2.5f) << QStringLiteral("double:2.5");
    // bool, uint and char all end at the int overload. The char row holds the value 3 and expects
    // the digit "3", not the character with that code.
    QTest::newRow("bool") << QVariant(false) << QStringLiteral("int:0");
    QTest::newRow("uint") << QVariant(7u) << QStringLiteral("int:7");
    QTest::newRow("char") << QVariant::fromValue(char(3)) << QStringLiteral("int:3");
    QTest::newRow("QObject*") << QVariant::fromValue(&object) << QString();
    QTest::newRow("QStringList") << QVariant(QStringList{QStringLiteral("x")}) << QString();
}

void TestLocalizer::dispatch()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    // Through the base pointer, as the context holds it.
    const QSharedPointer<AbstractLocalizer> l(new RecordingLocalizer);
    // Only the value is passed, so the short format and the empty argument list seen in the rows
    // are what localize() supplies by itself.
    QCOMPARE(l->localize(value), expected);
}

void TestLocalizer::applyArguments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");

    const QDateTime dt(QDate(2024, 3, 5), QTime(6, 7, 8));
    QTest::newRow("int and string") << QStringLiteral("%1 of %2") << QVariantList{3, QStringLiteral("x")}
                                    << QStringLiteral("3 of x");
    // Arguments go by placeholder number, not by position in the text: "a" belongs to %1 although
    // %2 stands first.
    QTest::newRow("lowest placeholder first")
        << QStringLiteral("%2 %1") << QVariantList{QStringLiteral("a"), QStringLiteral("b")}
        << QStringLiteral("b a");
    QTest::newRow("negative int") << QStringLiteral("[%1]") << QVariantList{-12} << QStringLiteral("[-12]");
    QTest::newRow("double shortest form") << QStringLiteral("%1") << QVariantList{0.1} << QStringLiteral("0.1");
    QTest::newRow("double large") << QStringLiteral("%1") << QVariantList{1e20} << QStringLiteral("1e+20");
    QTest::newRow("datetime text form") << QStringLiteral("at %1") << QVariantList{dt}
                                        << QStringLiteral("at ") + dt.toString(Qt::TextDate);
    // A date takes the ISO form from QVariant's string conversion, while the date and time value
    // above takes the Qt::TextDate form. The two types therefore need separate rows.
    QTest::newRow("date via its string conversion")
        << QStringLiteral("%1") << QVariantList{QDate(2024, 3, 5)} << QStringLiteral("2024-03-05");
    // 1 shifted left by 40 is 1099511627776, too large for an int, so this row fails if 64-bit
    // values are narrowed on the way.
    QTest::newRow("qlonglong") << QStringLiteral("%1") << QVariantList{qlonglong(1) << 40}
                               << QStringLiteral("1099511627776");
    QTest::newRow("bool") << QStringLiteral("%1") << QVariantList{true} << QStringLiteral("true");
    QTest::newRow("unsafe SafeString keeps its text")
        << QStringLiteral("Hello %1!")
        << QVariantList{QVariant::fromValue(SafeString(QStringLiteral("Ada"), SafeString::NotSafe))}
        << QStringLiteral("Hello Ada!");
    QTest::newRow("safe SafeString keeps its text")
        << QStringLiteral("%1|%2")
        << QVariantList{QVariant::fromValue(SafeString(QStringLiteral("<b>"), SafeString::Safe)), 2}
        << QStringLiteral("<b>|2");
    // A hash has no string form, yet it still uses up its placeholder: "(%1)" becomes "()" and the
    // marker does not stay.
    QTest::newRow("no conversion fills nothing")
        << QStringLiteral("(%1)") << QVariantList{QVariantHash{{QStringLiteral("a"), 1}}} << QStringLiteral("()");
    QTest::newRow("surplus arguments ignored") << QStringLiteral("plain") << QVariantList{1, 2}
                                               << QStringLiteral("plain");
    QTest::newRow("percent that is no placeholder")
        << QStringLiteral("100% of %1") << QVariantList{5} << QStringLiteral("100% of 5");
    // Neither a lone percent sign nor "%n", "%L" and "%x" in the next row count as places for an
    // argument, so the text comes back unchanged.
    QTest::newRow("surplus argument after a lone percent")
        << QStringLiteral("100%") << QVariantList{5} << QStringLiteral("100%");
    QTest::newRow("surplus argument after other markers")
        << QStringLiteral("%n %L %x") << QVariantList{QStringLiteral("a")} << QStringLiteral("%n %L %x");
    // Numbers only give an order and may have gaps. Of %1 and %3, the lower takes "a" and the next
    // one present takes "b", at every place they occur, which gives "baba".
    QTest::newRow("every copy of the lowest placeholder")
        << QStringLiteral("%3%1%3%1") << QVariantList{QStringLiteral("a"), QStringLiteral("b")}
        << QStringLiteral("baba");
    // The marker ends after two digits: "%123" is read as %12 followed by a literal 3, so the
    // argument 7 gives "73".
    QTest::newRow("two digits at most") << QStringLiteral("%123") << QVariantList{7} << QStringLiteral("73");
    // %L1 and %1 share a number and so share one argument. The L affects only how that occurrence
    // is written.
    QTest::newRow("%L1 groups numbers") << QStringLiteral("%L1/%1") << QVariantList{1234567}
                                        << QStringLiteral("1,234,567/1234567");
    QTest::newRow("%L1 takes strings as they are") << QStringLiteral("%L1") << QVariantList{QStringLiteral("x")}
                                                   << QStringLiteral("x");
    // A value's own text is never read for placeholders.
    QTest::newRow("argument text is not filled again")
        << QStringLiteral("%1 %2") << QVariantList{QStringLiteral("%2"), QStringLiteral("b")}
        << QStringLiteral("%2 b");
    QTest::newRow("lowest first, whatever the order")
        << QStringLiteral("%2-%5-%2") << QVariantList{QStringLiteral("a"), QStringLiteral("b")}
        << QStringLiteral("a-b-a");
    // With one argument for three placeholders, only the lowest is filled and the others keep
    // their exact text.
    QTest::newRow("placeholders beyond the arguments stay")
        << QStringLiteral("%1 %2 %3") << QVariantList{1} << QStringLiteral("1 %2 %3");
    QTest::newRow("%L1 groups 64-bit numbers") << QStringLiteral("%L1") << QVariantList{qlonglong(1234567)}
                                               << QStringLiteral("1,234,567");
    // U+0661 is the Arabic-Indic digit one. Its digit value is 1, so the marker is treated like
    // %1.
    QTest::newRow("non-ASCII digit still a placeholder")
        << QStringLiteral("[%\u0661]") << QVariantList{QStringLiteral("x")} << QStringLiteral("[x]");
    QTest::newRow("no arguments") << QStringLiteral("%1") << QVariantList() << QStringLiteral("%1");
}

void TestLocalizer::applyArguments()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);
    // Messages come from templates and catalogs: a text without (or with an
    // odd) placeholder must not make Qt warn once per rendered item.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // Filling has to work on the original text in one go. Chained arg() calls would turn "%1 %2"
    // with "%2" and "b" into "%2 %2" and then "b b", where the table expects "%2 b".
    QCOMPARE(Quillet::applyArguments(text, arguments), expected);
}

void TestLocalizer::applyCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("n");
    QTest::addColumn<QString>("expected");

    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    QTest::newRow("%n") << QStringLiteral("%n file") << QVariant(3) << QStringLiteral("3 file");
    QTest::newRow("every marker") << QStringLiteral("%n/%n") << QVariant(12) << QStringLiteral("12/12");
    QTest::newRow("%Ln grouped") << QStringLiteral("%Ln") << QVariant(1000) << QStringLiteral("1,000");
    QTest::newRow("%n not grouped") << QStringLiteral("%n") << QVariant(1000) << QStringLiteral("1000");
    // The scan must cope with a text that ends in the middle of a marker, after "%" here and after
    // "%L" in the next row, and keep those characters.
    QTest::newRow("trailing percent") << QStringLiteral("100%") << QVariant(5) << QStringLiteral("100%");
    QTest::newRow("trailing %L") << QStringLiteral("x%L") << QVariant(5) << QStringLiteral("x%L");
    // Only "%n" and "%Ln" are count markers. The match is case-sensitive, so "%N" stays, and
    // numbered placeholders are left for applyArguments().
    QTest::newRow("other markers kept") << QStringLiteral("%1 %L1 %N %n") << QVariant(7)
                                        << QStringLiteral("%1 %L1 %N 7");
    // A doubled percent is no escape: the first sign is kept as text and the second starts the
    // marker, so "%%n" with 5 gives "%5".
    QTest::newRow("percent before marker") << QStringLiteral("%%n") << QVariant(5) << QStringLiteral("%5");
    // After "%L" the following character is consumed even if it is not an n. In "%Lxn%n" the bare
    // n is plain text and only the last marker becomes 2.
    QTest::newRow("%Lx skipped whole") << QStringLiteral("%Lxn%n") << QVariant(2) << QStringLiteral("%Lxn2");
    QTest::newRow("zero") << QStringLiteral("%n") << QVariant(0) << QStringLiteral("0");
    // A negative number means that there is no count, so the markers stay visible. Zero, in the
    // row above, is a real count.
    QTest::newRow("negative leaves text") << QStringLiteral("%n items") << QVariant(-1)
                                          << QStringLiteral("%n items");
    QTest::newRow("INT64_MAX") << QStringLiteral("%n/%Ln") << QVariant(largest)
                               << QStringLiteral("9223372036854775807/9,223,372,036,854,775,807");
    QTest::newRow("INT64_MIN leaves text") << QStringLiteral("%n") << QVariant(std::numeric_limits<qint64>::min())
                                           << QStringLiteral("%n");
    // The largest quint64 is 18446744073709551615, about twice the qint64 limit, so it appears
    // correctly only if the unsigned value is not squeezed into a qint64.
    QTest::newRow("qulonglong beyond qint64") << QStringLiteral("%n/%Ln")
                                              << QVariant(std::numeric_limits<quint64>::max())
                                              << QStringLiteral("18446744073709551615/18,446,744,073,709,551,615");
    // Template literals that do not fit an int are doubles.
    QTest::newRow("double beyond int") << QStringLiteral("%n") << QVariant(3e9) << QStringLiteral("3000000000");
    // 1e30 fits no 64-bit integer, so the count stops at the qint64 maximum, 9223372036854775807.
    QTest::newRow("double beyond qint64 clamps") << QStringLiteral("%n") << QVariant(1e30)
                                                 << QStringLiteral("9223372036854775807");
    // The half goes up to 3, which rules out both truncation and rounding to the even neighbour 2.
    QTest::newRow("double rounds") << QStringLiteral("%n") << QVariant(2.5) << QStringLiteral("3");
    QTest::newRow("NaN is no count") << QStringLiteral("%n") << QVariant(qQNaN()) << QStringLiteral("%n");
    // Text holding a number is accepted as a count, and 5000000000 is beyond int, so it has to be
    // parsed as a 64-bit value.
    QTest::newRow("numeric text") << QStringLiteral("%n") << QVariant(QStringLiteral("5000000000"))
                                  << QStringLiteral("5000000000");
}

// Checks both overloads against one table: first the one taking a QVariant, then the qint64 one
// fed by countValue(). Rows holding a qulonglong skip the second check, since their value may not
// fit a qint64.
void TestLocalizer::applyCount()
{
    QFETCH(QString, text);
    QFETCH(QVariant, n);
    QFETCH(QString, expected);
    QCOMPARE(Quillet::applyCount(text, n), expected);
    // The qint64 form, which the Qt localizer uses, agrees wherever the count fits it.
    if (n.typeId() != QMetaType::ULongLong)
        QCOMPARE(Quillet::applyCount(text, Quillet::countValue(n)), expected);
}

// The first argument is the count. Whether the singular text holds a count marker decides if the
// count fills "%n" and is taken off the list, or stays in the list as the argument for %1.
void TestLocalizer::plural_data()
{
    QTest::addColumn<QString>("string");
    QTest::addColumn<QString>("pluralForm");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");

    const QString file = QStringLiteral("%n file");
    const QString files = QStringLiteral("%n files");
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    QTest::newRow("one selects singular") << file << files << QVariantList{1} << QStringLiteral("1 file");
    QTest::newRow("zero selects plural") << file << files << QVariantList{0} << QStringLiteral("0 files");
    QTest::newRow("two") << file << files << QVariantList{2} << QStringLiteral("2 files");
    QTest::newRow("INT64_MAX") << file << files << QVariantList{largest}
                               << QStringLiteral("9223372036854775807 files");
    // A value that is no count selects the singular and leaves its marker in place; the row with
    // -2 further down gives the same result.
    QTest::newRow("INT64_MIN is no count") << file << files << QVariantList{std::numeric_limits<qint64>::min()}
                                           << QStringLiteral("%n file");
    // The choice of form must compare the number and not depend on the integer type: an unsigned 1
    // is as singular as an int 1.
    QTest::newRow("qulonglong one") << file << files << QVariantList{quint64(1)} << QStringLiteral("1 file");
    QTest::newRow("qulonglong beyond qint64") << file << files << QVariantList{std::numeric_limits<quint64>::max()}
                                              << QStringLiteral("18446744073709551615 files");
    QTest::newRow("double beyond int") << file << files << QVariantList{3e9} << QStringLiteral("3000000000 files");
    // "%Ln" alone is enough to mark the count. 1000 is not 1, so the plural is taken and the
    // number is grouped as "1,000".
    QTest::newRow("%Ln marks the count") << QStringLiteral("%Ln item") << QStringLiteral("%Ln items")
                                         << QVariantList{1000} << QStringLiteral("1,000 items");
    QTest::newRow("%Ln one") << QStringLiteral("%Ln item") << QStringLiteral("%Ln items") << QVariantList{1}
                             << QStringLiteral("1 item");
    // The count 2 goes to "%Ln" and is no longer among the arguments, so "docs" becomes the first
    // of them and fills %1.
    QTest::newRow("%Ln with an argument") << QStringLiteral("%Ln item in %1") << QStringLiteral("%Ln items in %1")
                                          << QVariantList{2, QStringLiteral("docs")}
                                          << QStringLiteral("2 items in docs");
    QTest::newRow("no %n: count fills %1")
        << QStringLiteral("one file") << QStringLiteral("%1 files") << QVariantList{3} << QStringLiteral("3 files");
    // The chosen text has no place for the count of 1, which is then a surplus argument and must
    // be dropped without a warning.
    QTest::newRow("no %n: count of one keeps the singular")
        << QStringLiteral("one file") << QStringLiteral("%1 files") << QVariantList{1} << QStringLiteral("one file");
    QTest::newRow("further arguments after the count")
        << QStringLiteral("%n file in %1") << QStringLiteral("%n files in %1")
        << QVariantList{2, QStringLiteral("docs")} << QStringLiteral("2 files in docs");
    // The singular "a file" has no "%n", so the count is treated as an ordinary argument. The
    // plural text has no numbered placeholder to take the 4, and its "%n" stays as it is.
    QTest::newRow("only the singular is examined for %n")
        << QStringLiteral("a file") << QStringLiteral("%n files") << QVariantList{4} << QStringLiteral("%n files");
    QTest::newRow("negative count") << file << files << QVariantList{-2} << QStringLiteral("%n file");
    // With an empty list there is no number to choose by, so the singular is returned with its
    // marker untouched.
    QTest::newRow("no count: singular as it stands") << file << files << QVariantList() << file;
}

void TestLocalizer::plural()
{
    QFETCH(QString, string);
    QFETCH(QString, pluralForm);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);
    // Set before the calls below, so that a Qt warning about a missing placeholder fails the row
    // even if the resulting text is right.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    NullLocalizer l;
    QCOMPARE(l.localizePluralString(string, pluralForm, arguments), expected);
    // The variant with a context must agree with the plain one in each row, as this localizer has
    // no catalog in which a context could matter.
    QCOMPARE(l.localizePluralContextString(string, pluralForm, QStringLiteral("ctx"), arguments), expected);
}

// Supplies main() with a QCoreApplication, so the tests need no display. The moc file included
// below is required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestLocalizer)

#include "tst_localizer.moc"
