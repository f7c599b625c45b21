// Tests of Variable: parsing operands into constants or lookups, and resolving them in a Context.
#include <quillet/context.h>
#include <quillet/exception.h>
#include <quillet/metatype.h>
#include <quillet/safestring.h>
#include <quillet/variable.h>

#include "l10n/nulllocalizer_p.h"

#include <QtTest/QTest>

#include <limits>

using namespace Quillet;

namespace
{

// Gives the resolve rows a QObject to look into: the value is reachable only as the property
// "name", read through the meta-object, and it is the same for each instance.
class Person : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    QString name() const { return QStringLiteral("Ada Lovelace"); }
};

// Shows which localizer operation a localized variable went through.
class BracketLocalizer : public NullLocalizer
{
public:
    // Wraps the text in brackets and ignores the argument list, so "_(name)" with "Ada" in the
    // context comes out as "[Ada]".
    QString localizeString(const QString &string, const QVariantList &) const override
    {
        return QLatin1Char('[') + string + QLatin1Char(']');
    }
    // Uses a mark other than the brackets, so "#3" proves that an int went through this overload
    // and was not first turned into text for localizeString.
    QString localizeNumber(int number) const override { return QStringLiteral("#%1").arg(number); }
};

// Expected value for text that carries the Safe mark. The variant holds a SafeString, not a
// QString, and compareValues tells the two types apart.
QVariant safe(const QString &text)
{
    return QVariant::fromValue(SafeString(text, SafeString::Safe));
}

// Same type as safe() with the opposite mark, as expected for a plain QString that was put
// directly into the context.
QVariant unsafe(const QString &text)
{
    return QVariant::fromValue(SafeString(text, SafeString::NotSafe));
}

// Builds the expected value from the meta-object of the Qt namespace. The name must be one
// registered there: for an unknown one indexOfEnumerator() gives -1 and the QMetaEnum is invalid.
QVariant qtEnum(const char *enumName, int value)
{
    const QMetaObject &mo = Qt::staticMetaObject;
    return QVariant::fromValue(MetaEnumVariable(mo.enumerator(mo.indexOfEnumerator(enumName)), value));
}

// Type and value; SafeStrings also by their mark, enumeration values by
// enumeration name and value.
void compareValues(const QVariant &actual, const QVariant &expected)
{
    // The type has to be compared by itself, since QVariant's own equality converts between
    // numeric types: an int 1 and a double 1.0 would pass as equal. A failed check returns from
    // this helper only, so the calling test goes on after it, though it is marked as failed.
    QCOMPARE(actual.typeId(), expected.typeId());
    if (expected.typeId() == qMetaTypeId<SafeString>()) {
        const SafeString a = actual.value<SafeString>();
        const SafeString e = expected.value<SafeString>();
        QCOMPARE(QString(a.string()), QString(e.string()));
        QCOMPARE(a.isSafe(), e.isSafe());
    } else if (expected.typeId() == qMetaTypeId<MetaEnumVariable>()) {
        const MetaEnumVariable a = actual.value<MetaEnumVariable>();
        const MetaEnumVariable e = expected.value<MetaEnumVariable>();
        // name() returns a C string, and QCOMPARE compares such strings by their text, not by
        // their address.
        QCOMPARE(a.enumerator.name(), e.enumerator.name());
        QCOMPARE(a.value, e.value);
    } else {
        // Also takes the invalid values: two empty variants have the same type id and compare
        // equal, which is how rows expecting QVariant() pass.
        QCOMPARE(actual, expected);
    }
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. A slot ending in _data is not a test itself: it fills the table for the slot with
// the same name without that ending, which then runs once for each row.
class TestVariable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void parseErrors_data();
    void parseErrors();
    void copies();
    void resolve_data();
    void resolve();
    void isTrue();
    void sameVariableChangingData();
    void nullContext();
};

// Each row streams its values in the order of the columns below, and parse() fetches them by
// column name and type. A column added or moved here needs the same change in every row.
void TestVariable::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("constant");
    QTest::addColumn<QVariant>("literal");
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<bool>("localized");

    // Lookups expected of a constant: a literal leaves no names to look up.
    const QStringList none;
    // The text is invalid, yet it leaves one empty lookup. A default-constructed Variable differs:
    // copies() expects its lookups to be empty.
    QTest::newRow("empty") << QString() << false << false << QVariant() << QStringList{QString()} << false;
    QTest::newRow("name") << QStringLiteral("x") << true << false << QVariant() << QStringList{QStringLiteral("x")}
                          << false;
    // A whole number within int range must stay an int. compareValues would reject a double of the
    // same value.
    QTest::newRow("int") << QStringLiteral("1") << true << true << QVariant(1) << none << false;
    QTest::newRow("negative int") << QStringLiteral("-2") << true << true << QVariant(-2) << none << false;
    QTest::newRow("double") << QStringLiteral("1.5") << true << true << QVariant(1.5) << none << false;
    // An exponent makes the number a double even when its value is whole, here 1000.
    QTest::newRow("exponent") << QStringLiteral("1e3") << true << true << QVariant(1000.0) << none << false;
    // 3000000000 is above the int maximum of 2147483647, and the expected type is double, not a
    // 64-bit integer.
    QTest::newRow("int beyond int range is double")
        << QStringLiteral("3000000000") << true << true << QVariant(3e9) << none << false;
    // After C++ unescaping the operand reads 'it\'s' and the backslash is dropped from the result.
    // String literals come out marked as safe.
    QTest::newRow("escaped single quote") << QStringLiteral("'it\\'s'") << true << true << safe(QStringLiteral("it's"))
                                          << none << false;
    QTest::newRow("escaped backslash") << QStringLiteral("\"a\\\\b\"") << true << true
                                       << safe(QStringLiteral("a\\b")) << none << false;
    // Two quotes with nothing between them make a valid constant, whereas the text without any
    // characters in the first row is invalid.
    QTest::newRow("empty string literal") << QStringLiteral("''") << true << true << safe(QString()) << none
                                          << false;
    // The first and last characters are removed without a check that the last one is a quote, so
    // the four characters 'abc leave "ab".
    QTest::newRow("unclosed literal drops last character")
        << QStringLiteral("'abc") << true << true << safe(QStringLiteral("ab")) << none << false;
    // Between quotes neither the dot splits the text nor does the underscore after it raise the
    // error that an unquoted a._b does.
    QTest::newRow("underscores inside literal") << QStringLiteral("'_x._y'") << true << true
                                                << safe(QStringLiteral("_x._y")) << none << false;
    // The wrapper comes off before the operand is parsed, so what is inside follows the ordinary
    // rules for literals, numbers and lookups, and only the localized flag differs.
    QTest::newRow("localized literal") << QStringLiteral("_(\"Hello\")") << true << true
                                       << safe(QStringLiteral("Hello")) << none << true;
    QTest::newRow("localized lookups")
        << QStringLiteral("_(user.name)") << true << false << QVariant()
        << QStringList{QStringLiteral("user"), QStringLiteral("name")} << true;
    QTest::newRow("localized number") << QStringLiteral("_(7)") << true << true << QVariant(7) << none << true;
    // As with quotes, the last character goes whatever it is: "_(ab" loses "_(" and "b", which
    // leaves the lookup "a".
    QTest::newRow("localize drops any last character")
        << QStringLiteral("_(ab") << true << false << QVariant() << QStringList{QStringLiteral("a")} << true;
    // Two dots in a row are not an error. The empty part keeps its place, so the list has three
    // entries.
    QTest::newRow("empty parts kept")
        << QStringLiteral("a..b") << true << false << QVariant()
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")} << false;
    // Only an underscore at the start of a part is refused. Inside or at the end of a part, as
    // here and in the next row, it belongs to the name.
    QTest::newRow("inner underscore") << QStringLiteral("a_b.c_") << true << false << QVariant()
                                      << QStringList{QStringLiteral("a_b"), QStringLiteral("c_")} << false;
    QTest::newRow("underscore before a dot") << QStringLiteral("a_.b") << true << false << QVariant()
                                             << QStringList{QStringLiteral("a_"), QStringLiteral("b")} << false;
    // An index stays text at this stage. It is taken as a position only when the variable is
    // resolved against a list.
    QTest::newRow("index") << QStringLiteral("items.0") << true << false << QVariant()
                           << QStringList{QStringLiteral("items"), QStringLiteral("0")} << false;
    // Names are told from numbers before the C locale reads them; "inf" and "nan" are numbers to it.
    QTest::newRow("infinity") << QStringLiteral("Inf") << true << true
                              << QVariant(std::numeric_limits<double>::infinity()) << none << false;
    // The locale skips white space after the number, which an application's Variable may hold.
    QTest::newRow("infinity before white space") << QStringLiteral("inf \t") << true << true
                                                 << QVariant(std::numeric_limits<double>::infinity()) << none << false;
    // Removing the wrapper leaves "inf " with its space, so this row joins both rules: unwrap
    // first, then accept white space after the number.
    QTest::newRow("localized infinity before white space")
        << QStringLiteral("_(inf )") << true << true << QVariant(std::numeric_limits<double>::infinity()) << none
        << true;
    // An exponent without digits before it is no number, so the text has to remain a name.
    QTest::newRow("name like an exponent") << QStringLiteral("e5") << true << false << QVariant()
                                           << QStringList{QStringLiteral("e5")} << false;
    QTest::newRow("name starting like infinity") << QStringLiteral("info") << true << false << QVariant()
                                                 << QStringList{QStringLiteral("info")} << false;
    QTest::newRow("name starting like NaN") << QStringLiteral("n") << true << false << QVariant()
                                            << QStringList{QStringLiteral("n")} << false;
}

void TestVariable::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, constant);
    QFETCH(QVariant, literal);
    QFETCH(QStringList, lookups);
    QFETCH(bool, localized);

    // The constructor does all the parsing and throws on bad syntax, so rows belong in this table
    // only if their text is accepted. Texts that throw go into parseErrors_data().
    const Variable v(text);
    QCOMPARE(v.isValid(), valid);
    QCOMPARE(v.isConstant(), constant);
    compareValues(v.literal(), literal);
    QCOMPARE(v.lookups(), lookups);
    QCOMPARE(v.isLocalized(), localized);
}

// The expected messages quote the operand as it stands once a surrounding _() has been removed, so
// "_(a.)" is reported as "a.".
void TestVariable::parseErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString dot = QStringLiteral("Variable may not end with a dot: %1");
    const QString underscore = QStringLiteral("Variables and attributes may not begin with underscores: %1");
    QTest::newRow("trailing dot") << QStringLiteral("a.") << dot.arg(QStringLiteral("a."));
    QTest::newRow("trailing dot inside _()") << QStringLiteral("_(a.)") << dot.arg(QStringLiteral("a."));
    QTest::newRow("lone dot") << QStringLiteral(".") << dot.arg(QStringLiteral("."));
    // The trailing dot is refused before the text is tried as a number, so "1." is an error and
    // not the double 1.
    QTest::newRow("dot checked before numbers") << QStringLiteral("1.") << dot.arg(QStringLiteral("1."));
    QTest::newRow("leading underscore") << QStringLiteral("_private") << underscore.arg(QStringLiteral("_private"));
    QTest::newRow("attribute underscore") << QStringLiteral("a._b") << underscore.arg(QStringLiteral("a._b"));
    // Every dot counts, not just the first: the underscore here follows the second one.
    QTest::newRow("underscore after an inner dot") << QStringLiteral("a.b._c") << underscore.arg(QStringLiteral("a.b._c"));
    QTest::newRow("underscore inside _()") << QStringLiteral("_(_x)") << underscore.arg(QStringLiteral("_x"));
    // Only "_(" opens the wrapper. With a letter in between, the text is an ordinary name that
    // begins with an underscore.
    QTest::newRow("case-sensitive wrapper") << QStringLiteral("_X(a)") << underscore.arg(QStringLiteral("_X(a)"));
    // The operand itself contains "%1", which must come through into the message unchanged and not
    // be taken for a place marker.
    QTest::newRow("message keeps percent signs") << QStringLiteral("_%1") << underscore.arg(QStringLiteral("_%1"));
}

void TestVariable::parseErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        const Variable v(text);
        // Reached only when the constructor accepted the text. Without this line such a row would
        // pass without having checked anything.
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.errorCode(), TagSyntaxError);
        QCOMPARE(e.message(), message);
    }
}

void TestVariable::copies()
{
    // Localized and with two lookups, so that a copy which lost the flag or part of the list would
    // show.
    const Variable source(QStringLiteral("_(a.b)"));
    Variable copy(source);
    QCOMPARE(copy.lookups(), source.lookups());
    QVERIFY(copy.isLocalized());
    QVERIFY(copy.isValid());

    Variable assigned;
    assigned = source;
    QCOMPARE(assigned.lookups(), source.lookups());
    // Assigning over a variable replaces its whole state: the old lookups must go along with the
    // old kind. The source, which had the same state until now, must keep its own, as checked
    // below.
    assigned = Variable(QStringLiteral("'x'"));
    QVERIFY(assigned.isConstant());
    QVERIFY(assigned.lookups().isEmpty());
    QCOMPARE(source.lookups(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // Self-assignment, made through a reference. The literal must survive it, which would fail if
    // the old state were released before the new one was taken.
    Variable &alias = assigned;
    assigned = alias;
    QVERIFY(assigned.isConstant());

    // Copies share the parsed state: it outlives the variable it was parsed for.
    Variable kept;
    {
        // Both the original and the second copy give up the state before the block ends, so
        // afterwards only "kept" can be holding it.
        const Variable temporary(QStringLiteral("a.b"));
        kept = temporary;
        Variable second(temporary);
        second = Variable();
    }
    QCOMPARE(kept.lookups(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QVariantHash inner{{QStringLiteral("b"), 5}};
    Context c(QVariantHash{{QStringLiteral("a"), inner}});
    // Resolving goes through the kept state as well: "a" gives the inner hash and "b" gives 5 from
    // it.
    QCOMPARE(kept.resolve(&c), QVariant(5));

    // An empty variable, made, copied or assigned over a parsed one, is the same empty one everywhere.
    Variable emptied(QStringLiteral("'x'"));
    emptied = Variable();
    const Variable copiedEmpty(emptied);
    // The initializer list holds copies, so each of the three has been through at least one more
    // copy before it is checked.
    for (const Variable &v : {Variable(), emptied, copiedEmpty}) {
        QVERIFY(!v.isValid());
        QVERIFY(!v.isConstant());
        QVERIFY(!v.isLocalized());
        QVERIFY(!v.literal().isValid());
        QVERIFY(v.lookups().isEmpty());
        QVERIFY(!v.resolve(&c).isValid());
        // An empty variable has nothing to look up, so the result is invalid with or without a
        // context.
        QVERIFY(!v.resolve(nullptr).isValid());
        QVERIFY(!v.isTrue(&c));
    }
    kept = copiedEmpty;
    QVERIFY(!kept.isValid());
}

// The names used here are the ones resolve() puts into its context, so a row and that setup have
// to be changed together.
void TestVariable::resolve_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");

    // A QString found directly in the context comes out as a SafeString marked unsafe. One found
    // inside a hash, such as "hash.k" below, stays a QString.
    QTest::newRow("string from context is unsafe") << QStringLiteral("name") << unsafe(QStringLiteral("Ada"));
    QTest::newRow("safe string stays safe") << QStringLiteral("safe") << safe(QStringLiteral("<b>"));
    QTest::newRow("int") << QStringLiteral("n") << QVariant(3);
    QTest::newRow("missing") << QStringLiteral("missing") << QVariant();
    // A name that is not found ends the lookup with an invalid value. The remaining parts are not
    // tried, and nothing is thrown.
    QTest::newRow("missing then attribute") << QStringLiteral("missing.x") << QVariant();
    QTest::newRow("list index") << QStringLiteral("list.1") << QVariant(20);
    // Sizes and counts are expected as qlonglong, and compareValues would not accept an int 3 in
    // its place.
    QTest::newRow("list count") << QStringLiteral("list.count") << QVariant(qlonglong(3));
    QTest::newRow("list out of range") << QStringLiteral("list.5.x") << QVariant();
    QTest::newRow("hash key") << QStringLiteral("hash.k") << QVariant(QStringLiteral("v"));
    QTest::newRow("hash nested") << QStringLiteral("hash.inner.0") << QVariant(QStringLiteral("deep"));
    // Keys found in hashes and maps are stepped into in place; the other steps go through MetaType::lookup.
    QTest::newRow("hash in hash") << QStringLiteral("hash.sub.k") << QVariant(QStringLiteral("w"));
    QTest::newRow("map in hash") << QStringLiteral("hash.map.a") << QVariant(1);
    // A stored key wins over an attribute of the same name: the hash has six entries, but the
    // result is the 7 stored under "count".
    QTest::newRow("key named like an attribute") << QStringLiteral("hash.count") << QVariant(7);
    // The inner hash has no key "size", so the name falls back to the attribute, and the hash
    // holds one entry.
    QTest::newRow("attribute of a hash") << QStringLiteral("hash.sub.size") << QVariant(qlonglong(1));
    QTest::newRow("stored invalid value") << QStringLiteral("hash.none") << QVariant();
    QTest::newRow("step past stored invalid value") << QStringLiteral("hash.none.x") << QVariant();
    QTest::newRow("localized stored invalid value") << QStringLiteral("_(hash.none)") << QVariant();
    QTest::newRow("text in a hash stays QString") << QStringLiteral("hash.k") << QVariant(QStringLiteral("v"));
    QTest::newRow("missing key") << QStringLiteral("hash.sub.nope") << QVariant();
    // Small maps are searched key by key, larger ones through their tree: both find the same keys.
    QTest::newRow("small map, same-length keys") << QStringLiteral("small.ac") << QVariant(2);
    QTest::newRow("small map, longer key") << QStringLiteral("small.abc") << QVariant(4);
    // "a" begins three of the keys but equals none, so a comparison that stopped at the shorter
    // length would wrongly find one.
    QTest::newRow("small map, prefix of a key") << QStringLiteral("small.a") << QVariant();
    QTest::newRow("small map, stored invalid value") << QStringLiteral("small.bb.x") << QVariant();
    QTest::newRow("empty map") << QStringLiteral("empty.a") << QVariant();
    QTest::newRow("large map, first key") << QStringLiteral("large.k0") << QVariant(0);
    // The keys are ordered as text, so "k9" comes after "k19" and is the last of the twenty,
    // although its number is not the highest.
    QTest::newRow("large map, last key") << QStringLiteral("large.k9") << QVariant(9);
    QTest::newRow("large map, missing key") << QStringLiteral("large.k20") << QVariant();
    // A key a map does not hold may name one of its attributes, and the steps go on from there.
    QTest::newRow("small map, attribute") << QStringLiteral("small.size") << QVariant(qlonglong(5));
    QTest::newRow("large map, attribute") << QStringLiteral("large.count") << QVariant(qlonglong(20));
    // "items" gives a list of key and value pairs: 0 picks the pair for "k0", and 1 picks its
    // value, which is 0.
    QTest::newRow("large map, step into an attribute") << QStringLiteral("large.items.0.1") << QVariant(0);
    QTest::newRow("large map, step past a missing key") << QStringLiteral("large.k20.count") << QVariant();
    QTest::newRow("object property") << QStringLiteral("obj.name") << QVariant(QStringLiteral("Ada Lovelace"));
    QTest::newRow("object missing property") << QStringLiteral("obj.nope.x") << QVariant();
    // The attribute works on the unsafe string, and its result keeps that mark.
    QTest::newRow("string attribute") << QStringLiteral("name.upper") << unsafe(QStringLiteral("ADA"));
    QTest::newRow("string literal") << QStringLiteral("'l<i>t'") << safe(QStringLiteral("l<i>t"));
    QTest::newRow("number literal") << QStringLiteral("42") << QVariant(42);
    QTest::newRow("literal ignores context") << QStringLiteral("'name'") << safe(QStringLiteral("name"));
    QTest::newRow("Qt alone") << QStringLiteral("Qt") << QVariant();
    // The name of an enumeration, without a key, gives the enumeration itself, with -1 in place of
    // a key's value.
    QTest::newRow("Qt enumeration") << QStringLiteral("Qt.CaseSensitivity") << qtEnum("CaseSensitivity", -1);
    QTest::newRow("Qt enumeration key") << QStringLiteral("Qt.CaseSensitive") << qtEnum("CaseSensitivity", 1);
    // The enumeration is expected under its flags name, "Alignment", which is the name qtEnum()
    // looks up.
    QTest::newRow("Qt flag key") << QStringLiteral("Qt.AlignRight") << qtEnum("Alignment", int(Qt::AlignRight));
    QTest::newRow("Qt key attribute") << QStringLiteral("Qt.CaseSensitive.key")
                                      << QVariant(QStringLiteral("CaseSensitive"));
    QTest::newRow("Qt unknown name") << QStringLiteral("Qt.NoSuchName") << QVariant();
    QTest::newRow("Qt is case-sensitive") << QStringLiteral("Qt.casesensitive") << QVariant();
    // The context in resolve() does hold a "Qt" hash with this key, so an invalid result proves
    // that the hash was not consulted.
    QTest::newRow("Qt never read from context") << QStringLiteral("Qt.fromContext") << QVariant();
    QTest::newRow("qt is an ordinary name") << QStringLiteral("qt") << QVariant(5);
    QTest::newRow("a name that starts with Qt is ordinary") << QStringLiteral("Qtip.k") << QVariant(6);

    // Localizing returns a QString, so the mark is gone, while the same literal without the
    // wrapper gives a SafeString.
    QTest::newRow("localized literal is plain QString") << QStringLiteral("_('Hello')")
                                                        << QVariant(QStringLiteral("[Hello]"));
    QTest::newRow("localized context string") << QStringLiteral("_(name)") << QVariant(QStringLiteral("[Ada]"));
    QTest::newRow("localized number") << QStringLiteral("_(n)") << QVariant(QStringLiteral("#3"));
    QTest::newRow("localized property") << QStringLiteral("_(obj.name)")
                                        << QVariant(QStringLiteral("[Ada Lovelace]"));
    // A single name that is missing gives an empty QString here, which is a valid variant. A
    // failed attribute, as in the next row, and the stored invalid value "_(hash.none)" both stay
    // invalid.
    QTest::newRow("localized missing single name") << QStringLiteral("_(missing)") << QVariant(QString());
    QTest::newRow("localized failed attribute") << QStringLiteral("_(obj.nope)") << QVariant();
    QTest::newRow("localized Qt alone") << QStringLiteral("_(Qt)") << QVariant();
}

void TestVariable::resolve()
{
    QFETCH(QString, text);
    QFETCH(QVariant, expected);

    // Declared before the context, which is given its address, so that it is destroyed after the
    // context.
    Person person;
    Context c;
    c.insert(QStringLiteral("name"), QStringLiteral("Ada"));
    c.insert(QStringLiteral("safe"), safe(QStringLiteral("<b>")));
    c.insert(QStringLiteral("n"), 3);
    c.insert(QStringLiteral("qt"), 5);
    c.insert(QStringLiteral("Qtip"), QVariantHash{{QStringLiteral("k"), 6}});
    c.insert(QStringLiteral("list"), QVariantList{10, 20, 30});
    c.insert(QStringLiteral("hash"), QVariantHash{{QStringLiteral("k"), QStringLiteral("v")},
                                                  {QStringLiteral("inner"), QVariantList{QStringLiteral("deep")}},
                                                  {QStringLiteral("sub"), QVariantHash{{QStringLiteral("k"), QStringLiteral("w")}}},
                                                  {QStringLiteral("map"), QVariantMap{{QStringLiteral("a"), 1}}},
                                                  {QStringLiteral("count"), 7},
                                                  {QStringLiteral("none"), QVariant()}});
    // Five entries, the number the "small.size" row expects. The keys share first letters and one
    // extends another, so that near matches are tested.
    c.insert(QStringLiteral("small"), QVariantMap{{QStringLiteral("ab"), 1}, {QStringLiteral("ac"), 2},
                                                  {QStringLiteral("ba"), 3}, {QStringLiteral("abc"), 4},
                                                  {QStringLiteral("bb"), QVariant()}});
    c.insert(QStringLiteral("empty"), QVariantMap());
    QVariantMap large;
    // Twenty keys, "k0" to "k19", so "k20" is the first one missing.
    for (int i = 0; i < 20; ++i)
        large.insert(QStringLiteral("k%1").arg(i), i);
    c.insert(QStringLiteral("large"), large);
    c.insert(QStringLiteral("obj"), &person);
    c.insert(QStringLiteral("Qt"), QVariantHash{{QStringLiteral("fromContext"), 1}});
    // The shared pointer owns the localizer. It is set for every row, so the rows without _() also
    // show that their values do not pass through it.
    c.setLocalizer(QSharedPointer<AbstractLocalizer>(new BracketLocalizer));

    compareValues(Variable(text).resolve(&c), expected);
}

void TestVariable::isTrue()
{
    // One value of each outcome: a number other than zero is true, and an empty string is false.
    Context c(QVariantHash{{QStringLiteral("yes"), 1}, {QStringLiteral("no"), QString()}});
    QVERIFY(Variable(QStringLiteral("yes")).isTrue(&c));
    QVERIFY(!Variable(QStringLiteral("no")).isTrue(&c));
    QVERIFY(!Variable(QStringLiteral("missing")).isTrue(&c));
    QVERIFY(Variable(QStringLiteral("'x'")).isTrue(&c));
    // A constant follows the same rule as a value from the context, so the number zero is false.
    QVERIFY(!Variable(QStringLiteral("0")).isTrue(&c));
    c.insert(QStringLiteral("text"), QStringLiteral("x"));
    QVERIFY(Variable(QStringLiteral("text")).isTrue(&c));
    QVERIFY(Variable(QStringLiteral("text.upper")).isTrue(&c));
    // A failed attribute leaves an invalid value, which counts as false even though the string it
    // was tried on is true.
    QVERIFY(!Variable(QStringLiteral("text.nope")).isTrue(&c));
}

// A variable is resolved in every render against whatever the context then holds: other hashes, other
// copies of the key texts, scopes pushed in between, data freed since the last render.
void TestVariable::sameVariableChangingData()
{
    const Variable v(QStringLiteral("a.b"));
    // Makes new key strings on each call, so they share no storage with the variable's lookups and
    // have to be matched by their text.
    const auto nested = [](const char *outer, const char *inner, const QVariant &value) {
        return QVariantHash{{QString::fromLatin1(outer), QVariantHash{{QString::fromLatin1(inner), value}}}};
    };
    {
        Context c(nested("a", "b", 1));
        QCOMPARE(v.resolve(&c), QVariant(1));
        // The second call on the same context must not be changed by anything the first one left
        // behind.
        QCOMPARE(v.resolve(&c), QVariant(1));
    }
    {
        Context c(nested("a", "b", 2));
        QCOMPARE(v.resolve(&c), QVariant(2));
        c.push();
        // Hides the outer "a" with a container of another type, a map in place of a hash, so both
        // the value and the way to step into it change between two calls.
        c.insert(QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), 3}});
        QCOMPARE(v.resolve(&c), QVariant(3));
        c.pop();
        // With the inner scope gone the outer hash must be found again, not the map that was freed
        // with that scope.
        QCOMPARE(v.resolve(&c), QVariant(2));
    }
    {
        // "a" is found but has no "b". The result must be invalid and not a value from an earlier
        // context.
        Context c(nested("a", "c", 4));
        QCOMPARE(v.resolve(&c), QVariant());
        Context literalKeys(QVariantHash{{QStringLiteral("a"), QVariantHash{{QStringLiteral("b"), 5}}}});
        QCOMPARE(v.resolve(&literalKeys), QVariant(5));
    }
    // Copied after several calls to resolve, so the copy must work on a new context whatever the
    // original has been used for.
    const Variable copy = v;
    Context c(nested("a", "b", 6));
    QCOMPARE(copy.resolve(&c), QVariant(6));
    QCOMPARE(copy.lookups(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestVariable::nullContext()
{
    // A caller error, answered without a crash: no names, no localization.
    QVERIFY(!Variable(QStringLiteral("a.b")).resolve(nullptr).isValid());
    QVERIFY(!Variable(QStringLiteral("_(a)")).resolve(nullptr).isValid());
    // A literal needs nothing from the context, so it still gives its value.
    QCOMPARE(Variable(QStringLiteral("4")).resolve(nullptr), QVariant(4));
}

// Provides a main() that runs the slots under a QCoreApplication, without a GUI. The .moc file has
// to be included below because classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestVariable)

#include "tst_variable.moc"
