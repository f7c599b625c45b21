// FilterExpression: how text splits into a variable and filters, the errors, and the marks a resolved value carries.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/exception.h>
#include <quillet/filterexpression.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/safestring.h>
#include <quillet/template.h>
#include <quillet/util.h>

#include <QtCore/QTextStream>
#include <QtTest/QTest>

using namespace Quillet;

// Checks FilterExpression from both ends: what the constructor makes of a text, and what resolving
// the result against a context gives. One engine, template and parser, built before the first
// test, serve all the slots; the contexts are local to each test. The filters come from the test
// plug-in, the sole default library left in the engine. Some of them, such as arg and kind, answer
// with a description of what they were handed, which brings types and marks inside a filter chain
// into view. Texts are mostly read through getSafeString(), so a QString and a SafeString compare
// alike.
class TestFilterExpression : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the first test and cleanupTestCase() after the last; a slot ending
    // in _data supplies the rows for the slot of the same name without the ending.
    void initTestCase();
    void cleanupTestCase();

    void parse_data();
    void parse();
    void errors_data();
    void errors();
    void nullParser();
    void marks_data();
    void marks();
    void arguments_data();
    void arguments();
    void intermediateText_data();
    void intermediateText();
    void resolveWritesUnescaped();
    void toListAndTruth();
    void copies();
    void sameExpressionChangingData_data();
    void sameExpressionChangingData();

private:
    // Declared before the template that is built on it, so destruction in reverse order would also
    // take the template first.
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<TemplateImpl> m_template;
    // Created with the template as its parent, so it is not deleted in this class and must not be
    // used once m_template is reset.
    Parser *m_parser = nullptr;
};

void TestFilterExpression::initTestCase()
{
    m_engine = std::make_unique<Engine>();
    m_engine->addPluginPath(QStringLiteral(QUILLET_BUILD_DIR "/tests/plugins"));
    // With the standard libraries gone, names such as upper and lower can come only from the test
    // plug-in, and the rows below depend on how its filters are marked.
    for (const QString &name : m_engine->defaultLibraries())
        m_engine->removeDefaultLibrary(name);
    m_engine->addDefaultLibrary(QStringLiteral("quillet_testtags"));
    m_template = std::make_unique<TemplateImpl>(m_engine.get());
    // An empty token list is enough, since the tests hand this parser to expressions for looking
    // up filters and do not parse a template with it.
    m_parser = new Parser({}, m_template.get());
}

void TestFilterExpression::cleanupTestCase()
{
    // The template was built with a pointer to the engine, so it goes first.
    m_template.reset();
    m_engine.reset();
}

void TestFilterExpression::parse_data()
{
    QTest::addColumn<QString>("text");
    // The value isValid() must return. Each text in this table constructs without an exception;
    // those that throw are in errors_data().
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QVariant>("literal");
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<QStringList>("filters");

    const QStringList none;
    QTest::newRow("name") << "foo" << true << QVariant() << QStringList{"foo"} << none;
    QTest::newRow("dotted name, filter") << "foo.bar|upper" << true << QVariant() << QStringList{"foo", "bar"}
                                         << QStringList{"upper"};
    QTest::newRow("string argument") << "foo|arg:\"x\"" << true << QVariant() << QStringList{"foo"}
                                     << QStringList{"arg"};
    // Only filter names are compared in this table, so the argument 3 goes unchecked here;
    // arguments_data() covers argument values.
    QTest::newRow("number and number argument") << "5|arg:3" << true << QVariant(5) << none << QStringList{"arg"};
    QTest::newRow("negative number") << "-5" << true << QVariant(-5) << none << none;
    QTest::newRow("double") << "1.5e3" << true << QVariant(1500.0) << none << none;
    // No exception, yet not valid. The lookups given here are not compared, because parse() looks
    // at them only for valid rows.
    QTest::newRow("filter without variable") << "|upper" << false << QVariant() << QStringList{""}
                                             << QStringList{"upper"};
    // A later operand replaces an earlier one.
    QTest::newRow("later operand wins") << "a-5" << true << QVariant(-5) << none << none;
    QTest::newRow("filter chain") << "a|arg:1|upper" << true << QVariant() << QStringList{"a"}
                                  << QStringList{"arg", "upper"};
    QTest::newRow("quoted with spaces") << "'x y'|lower" << true
                                        << QVariant::fromValue(SafeString(QStringLiteral("x y"), true)) << none
                                        << QStringList{"lower"};
    QTest::newRow("localized literal") << "_(\"Hi\")|upper" << true
                                       << QVariant::fromValue(SafeString(QStringLiteral("Hi"), true)) << none
                                       << QStringList{"upper"};
    // The bar and colon inside the quotes belong to the argument. Cut at the bar, the text would
    // seem to hold a second filter named x.
    QTest::newRow("argument with filter-like text") << "a|arg:\"|x:y\"" << true << QVariant() << QStringList{"a"}
                                                    << QStringList{"arg"};
    // The common forms are cut without the pattern; these border on the forms left to it.
    QTest::newRow("single-quoted argument") << "foo|arg:'x y'|upper" << true << QVariant() << QStringList{"foo"}
                                            << QStringList{"arg", "upper"};
    QTest::newRow("dotted name argument") << "foo|arg:bar.baz|upper" << true << QVariant() << QStringList{"foo"}
                                          << QStringList{"arg", "upper"};
    // Without the C++ escapes the text is foo|arg:"a\"b"|upper. The backslashed quote must not end
    // the argument, or upper would not be found as the second filter.
    QTest::newRow("escaped quote in argument") << "foo|arg:\"a\\\"b\"|upper" << true << QVariant()
                                               << QStringList{"foo"} << QStringList{"arg", "upper"};
    // The text is 'it\'s'|upper; the literal loses both the outer quotes and the backslash and
    // becomes it's.
    QTest::newRow("escaped quote first") << "'it\\'s'|upper" << true
                                         << QVariant::fromValue(SafeString(QStringLiteral("it's"), true)) << none
                                         << QStringList{"upper"};
    QTest::newRow("localized argument") << "foo|arg:_(\"x\")" << true << QVariant() << QStringList{"foo"}
                                        << QStringList{"arg"};
    // The other forms of a localized operand, and a number argument that is not a name.
    QTest::newRow("localized single-quoted") << "_('Hi')" << true
                                             << QVariant::fromValue(SafeString(QStringLiteral("Hi"), true)) << none
                                             << none;
    // The wrapper leaves no trace in the literal: _(-5) gives the same number as -5.
    QTest::newRow("localized number") << "_(-5)" << true << QVariant(-5) << none << none;
    // Inside the wrapper a dotted name is still a lookup and splits into foo and bar, with no
    // literal.
    QTest::newRow("localized name") << "_(foo.bar)|upper" << true << QVariant() << QStringList{"foo", "bar"}
                                    << QStringList{"upper"};
    QTest::newRow("signed number argument") << "foo|arg:-1" << true << QVariant() << QStringList{"foo"}
                                            << QStringList{"arg"};
}

void TestFilterExpression::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QVariant, literal);
    QFETCH(QStringList, lookups);
    QFETCH(QStringList, filters);

    const FilterExpression fe(text, m_parser);
    QCOMPARE(fe.isValid(), valid);
    // String literals are compared by text alone, so the safe mark in the expected value is not
    // checked here; arguments_data() checks it for literals used as arguments.
    if (literal.userType() == qMetaTypeId<SafeString>()) {
        QCOMPARE(getSafeString(fe.variable().literal()).string(), literal.value<SafeString>().string());
    } else {
        // For a name the expected literal is an invalid QVariant, which shows that no constant was
        // read.
        QCOMPARE(fe.variable().literal(), literal);
    }
    if (valid)
        QCOMPARE(fe.variable().lookups(), lookups);
    QCOMPARE(fe.filters(), filters);

    // From a part of a longer text, as tags hand in their words: the same expression, holding nothing of that
    // text once it is overwritten (a parser of its own has seen none of the names).
    QString longer = u'<' + text + u'>';
    Parser fresh({}, m_template.get());
    // For foo the longer text is <foo>, and mid(1, 3) cuts out foo again. The character after the
    // view is not a terminator, so reading past its end would pick up the bracket.
    const FilterExpression part(QStringView(longer).mid(1, text.size()), &fresh);
    // The string is not shared, so fill() overwrites its buffer in place, and any view kept into
    // it would now read as # characters.
    longer.fill(u'#');
    QCOMPARE(part.isValid(), valid);
    // The comparison below sees only text, under which the number 5 and the string 5 could pass
    // for each other; the type is therefore compared first.
    QCOMPARE(part.variable().literal().typeId(), fe.variable().literal().typeId());
    QCOMPARE(getSafeString(part.variable().literal()).string(), getSafeString(fe.variable().literal()).string());
    if (valid)
        QCOMPARE(part.variable().lookups(), lookups);
    QCOMPARE(part.filters(), filters);
}

void TestFilterExpression::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // A filter where the argument should be has an error code of its own. A colon with nothing
    // behind it, as in a|arg: below, counts as an unparsed remainder instead.
    QTest::newRow("argument starting with a filter") << "x|upper:|lower" << int(EmptyVariableError)
                                                     << "Missing argument to filter: upper";
    QTest::newRow("argument without filter") << "a:b" << int(TagSyntaxError)
                                             << "Could not parse the remainder, :b from a:b";
    // The first argument is accepted, and the remainder starts at the second colon: :2, not :1:2.
    QTest::newRow("second argument") << "a|arg:1:2" << int(TagSyntaxError)
                                     << "Could not parse the remainder, :2 from a|arg:1:2";
    QTest::newRow("colon without argument") << "a|arg:" << int(TagSyntaxError)
                                            << "Could not parse the remainder, : from a|arg:";
    // Both foo and 5 match, so the space between them is a gap and gets the message for skipped
    // characters. Text after the last match is called the remainder, and that message also quotes
    // the whole expression.
    QTest::newRow("characters between matches") << "foo 5" << int(TagSyntaxError)
                                                << "Could not parse some characters: \" \"";
    // The double spaces in the message are right: the text itself starts with a space and is
    // quoted twice.
    QTest::newRow("nothing matches") << " foo" << int(TagSyntaxError)
                                     << "Could not parse the remainder,  foo from  foo";
    QTest::newRow("unknown filter") << "x|nosuch" << int(UnknownFilterError) << "Unknown filter: nosuch";
    // The rule on leading underscores holds for a variable used as an argument too, and the
    // message names that variable rather than the whole expression.
    QTest::newRow("bad argument variable") << "a|arg:_x" << int(TagSyntaxError)
                                           << "Variables and attributes may not begin with underscores: _x";
    // The dot is taken as part of the name, so the complaint is about the variable a. and not
    // about an unparsed remainder.
    QTest::newRow("variable ending with a dot") << "a.|upper" << int(TagSyntaxError)
                                                << "Variable may not end with a dot: a.";
    QTest::newRow("unterminated string") << "\"abc" << int(TagSyntaxError)
                                         << "Could not parse the remainder, \"abc from \"abc";
    QTest::newRow("second quoted argument") << "a|arg:\"x\":'y'" << int(TagSyntaxError)
                                            << "Could not parse the remainder, :'y' from a|arg:\"x\":'y'";
    QTest::newRow("dot after filter name") << "a|upper.x" << int(TagSyntaxError)
                                           << "Could not parse the remainder, .x from a|upper.x";
    QTest::newRow("bar without filter name") << "a|" << int(TagSyntaxError)
                                             << "Could not parse the remainder, | from a|";
    // Without a closing quote there is no argument to match, so even the colon before it stays in
    // the remainder.
    QTest::newRow("unterminated argument") << "a|arg:\"x" << int(TagSyntaxError)
                                           << "Could not parse the remainder, :\"x from a|arg:\"x";
    // Constants, localized operands and names match only at the start of the text.
    QTest::newRow("constant after the start") << "a\"x\"" << int(TagSyntaxError)
                                              << "Could not parse the remainder, \"x\" from a\"x\"";
    QTest::newRow("localized after the start") << "-1_(x)" << int(TagSyntaxError)
                                               << "Could not parse the remainder, _(x) from -1_(x)";
    QTest::newRow("name after the start") << "-1x" << int(TagSyntaxError)
                                          << "Could not parse the remainder, x from -1x";
    // Here |upper still matches after the y, which makes y a gap between two matches. In a"x"
    // above nothing matches after the name, so the rest is a remainder.
    QTest::newRow("name after a constant") << "\"x\"y|upper" << int(TagSyntaxError)
                                           << "Could not parse some characters: \"y\"";
    // An argument needs a filter to belong to; after a bare constant the colon is left over, as it
    // is after a name in a:b.
    QTest::newRow("argument of a constant") << "'x':'y'" << int(TagSyntaxError)
                                            << "Could not parse the remainder, :'y' from 'x':'y'";
    // Two faults in one text: an unknown filter and a second argument. The filter comes first from
    // the left, so its error is the one thrown.
    QTest::newRow("first error wins") << "x|nosuch:'a':'b'" << int(UnknownFilterError) << "Unknown filter: nosuch";
}

void TestFilterExpression::errors()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, message);

    try {
        FilterExpression fe(text, m_parser);
        QFAIL("no exception");
    } catch (const Exception &e) {
        // The table holds the code as an int, a type QFETCH can read without registering the enum.
        QCOMPARE(int(e.errorCode()), code);
        QCOMPARE(e.message(), message);
    }
    // The same error from a part of a longer text.
    const QString longer = u'<' + text + u'>';
    try {
        // The message must quote the part alone: for a:b cut from <a:b>, neither bracket may show
        // up in it.
        FilterExpression fe(QStringView(longer).mid(1, text.size()), m_parser);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(int(e.errorCode()), code);
        QCOMPARE(e.message(), message);
    }
}

void TestFilterExpression::nullParser()
{
    // Without filters the parser is never asked.
    const FilterExpression plain(QStringLiteral("a.b"), nullptr);
    QCOMPARE(plain.variable().lookups(), (QStringList{"a", "b"}));
    try {
        // A filter name cannot be looked up without a parser. The outcome is the same exception as
        // for an unknown name, although the plug-in does have an upper.
        FilterExpression fe(QStringLiteral("a|upper"), nullptr);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(int(e.errorCode()), int(UnknownFilterError));
        QCOMPARE(e.message(), QStringLiteral("Unknown filter: upper"));
    }
}

void TestFilterExpression::marks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("output");
    // The two marks are independent columns: text can be unsafe without being flagged, as in the
    // row with plain input.
    QTest::addColumn<bool>("safe");
    QTest::addColumn<bool>("needsEscape");

    const QVariant safe = QVariant::fromValue(SafeString(QStringLiteral("a<"), true));
    const QVariant plain = QVariant(QStringLiteral("a<"));
    // Not safe and explicitly flagged for escaping; the other two inputs hold the same text with
    // the safe mark and with no mark at all.
    const QVariant flagged = QVariant::fromValue(markForEscaping(SafeString(QStringLiteral("a<"), false)));

    QTest::newRow("safe filter keeps safe") << "x|upper" << safe << "A<" << true << false;
    // A safe filter preserves the safe mark but does not create one: unmarked input stays unsafe.
    QTest::newRow("safe filter, unsafe input") << "x|upper" << plain << "A<" << false << false;
    // lower drops the mark and upper, although safe itself, does not bring it back. One unsafe
    // filter in the chain is enough.
    QTest::newRow("unsafe filter drops safe") << "x|lower|upper" << safe << "A<" << false << false;
    QTest::newRow("filter marks its result") << "x|safe" << plain << "a<" << true << false;
    QTest::newRow("flag survives") << "x|upper" << flagged << "A<" << false << true;
    // Unlike the safe mark, the flag passes through lower, so a request to escape is not lost on
    // the way.
    QTest::newRow("flag survives a chain") << "x|lower|upper" << flagged << "A<" << false << true;
    QTest::newRow("no filter") << "x" << safe << "a<" << true << false;
}

void TestFilterExpression::marks()
{
    QFETCH(QString, text);
    QFETCH(QVariant, input);
    QFETCH(QString, output);
    QFETCH(bool, safe);
    QFETCH(bool, needsEscape);

    Context c;
    c.insert(QStringLiteral("x"), input);
    const QVariant value = FilterExpression(text, m_parser).resolve(&c);
    // Even when x holds a QString the result is a SafeString. Otherwise value<SafeString>() below
    // could give a default-constructed one and the checks would mislead.
    QCOMPARE(value.userType(), qMetaTypeId<SafeString>());
    const SafeString s = value.value<SafeString>();
    QCOMPARE(QString(s.string()), output);
    QCOMPARE(s.isSafe(), safe);
    QCOMPARE(s.needsEscape(), needsEscape);
}

void TestFilterExpression::arguments_data()
{
    QTest::addColumn<QString>("text");
    // The text arg returns: the type of its argument, then for strings safe or notsafe, then the
    // value.
    QTest::addColumn<QString>("described");

    // A filter without an argument receives an invalid QVariant, the same as for a name the
    // context lacks in the last row.
    QTest::newRow("none") << "x|arg" << "invalid";
    QTest::newRow("string literal is safe") << "x|arg:\"lit\"" << "Quillet::SafeString:safe:lit";
    QTest::newRow("single-quoted literal") << "x|arg:'it\\'s'" << "Quillet::SafeString:safe:it's";
    QTest::newRow("int literal") << "x|arg:3" << "int:3";
    // Text written in the template is safe, text from the context is not: "lit" and the looked-up
    // v differ in nothing but the mark.
    QTest::newRow("looked-up string is not safe") << "x|arg:s" << "Quillet::SafeString:notsafe:v";
    QTest::newRow("looked-up int") << "x|arg:n" << "int:7";
    QTest::newRow("localized literal is safe") << "x|arg:_(\"lit\")" << "Quillet::SafeString:safe:lit";
    // The wrapper adds no safety of its own; the mark depends on whether it holds a literal or a
    // name.
    QTest::newRow("localized lookup is not safe") << "x|arg:_(s)" << "Quillet::SafeString:notsafe:v";
    // Nothing follows the last colon because the text is empty. The type is still a string, which
    // sets an empty value apart from a missing one.
    QTest::newRow("empty string keeps its type") << "x|arg:e" << "Quillet::SafeString:notsafe:";
    QTest::newRow("missing name") << "x|arg:nosuch" << "invalid";
}

void TestFilterExpression::arguments()
{
    QFETCH(QString, text);
    QFETCH(QString, described);

    // x is not inserted, since these results depend on the argument alone.
    Context c;
    c.insert(QStringLiteral("s"), QStringLiteral("v"));
    c.insert(QStringLiteral("n"), 7);
    c.insert(QStringLiteral("e"), QString());
    const FilterExpression fe(text, m_parser);
    // Twice: a literal argument is prepared once and must not change.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(getSafeString(fe.resolve(&c)).string(), described);
}

void TestFilterExpression::intermediateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("input");
    // What kind or plainkind, placed last in the chain, says about the input it got: its type and,
    // for a SafeString, its marks.
    QTest::addColumn<QString>("described");

    const QVariant plain = QVariant(QStringLiteral("a<"));
    const QVariant safe = QVariant::fromValue(SafeString(QStringLiteral("a<"), true));
    const QVariant flagged = QVariant::fromValue(markForEscaping(SafeString(QStringLiteral("a<"), false)));

    // lower is not safe and returns a QString; upper is safe and returns a QString.
    QTest::newRow("wrapped for a filter that does not take plain text")
        << "x|lower|kind" << plain << "Quillet::SafeString:notsafe";
    // The counterpart to the row above: for the same input and the same lower, the QString is
    // passed on without being wrapped.
    QTest::newRow("unmarked text reaches a plain-text filter as it is") << "x|lower|plainkind" << plain << "QString";
    // upper returns a bare QString that cannot hold a mark. Since the input was safe, the text has
    // to be wrapped again even for a filter that takes plain text.
    QTest::newRow("safe mark carried") << "x|upper|plainkind" << safe << "Quillet::SafeString:safe";
    QTest::newRow("safe mark dropped by an unsafe filter") << "x|lower|plainkind" << safe << "QString";
    // lower loses the safe mark but not the flag, and only a SafeString can carry that, so the
    // plain-text route is not open here.
    QTest::newRow("escape flag carried") << "x|lower|plainkind" << flagged << "Quillet::SafeString:notsafe:flagged";
}

void TestFilterExpression::intermediateText()
{
    QFETCH(QString, text);
    QFETCH(QVariant, input);
    QFETCH(QString, described);

    Context c;
    c.insert(QStringLiteral("x"), input);
    QCOMPARE(getSafeString(FilterExpression(text, m_parser).resolve(&c)).string(), described);
}

void TestFilterExpression::resolveWritesUnescaped()
{
    Context c;
    c.insert(QStringLiteral("x"), QStringLiteral("<a>"));
    QString out;
    {
        QTextStream ts(&out);
        OutputStream stream(&ts);
        // With a stream, resolve() does two things: it writes the result and also returns it, so
        // both are checked.
        const QVariant value = FilterExpression(QStringLiteral("x|upper"), m_parser).resolve(&stream, &c);
        QCOMPARE(getSafeString(value).string(), QStringLiteral("<A>"));
        FilterExpression(QStringLiteral("x|length"), m_parser).resolve(&stream, &c);
    }
    // The writes follow each other: <A> with its brackets unescaped, then 3, the length of <a>
    // written as text.
    QCOMPARE(out, QStringLiteral("<A>3"));
}

void TestFilterExpression::toListAndTruth()
{
    Context c;
    c.insert(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    c.insert(QStringLiteral("n"), 2);
    c.insert(QStringLiteral("zero"), 0);
    // The stored QStringList comes back as a list of variants, in the same order.
    QCOMPARE(FilterExpression(QStringLiteral("list"), m_parser).toList(&c),
             (QVariantList{QStringLiteral("a"), QStringLiteral("b")}));
    // A value that is not a list gives an empty list, not a list holding the 2.
    QCOMPARE(FilterExpression(QStringLiteral("n"), m_parser).toList(&c), QVariantList());
    QVERIFY(FilterExpression(QStringLiteral("n"), m_parser).isTrue(&c));
    QVERIFY(!FilterExpression(QStringLiteral("zero"), m_parser).isTrue(&c));
    // A missing name is false and raises no error.
    QVERIFY(!FilterExpression(QStringLiteral("missing"), m_parser).isTrue(&c));
    // Stored text: true when not empty, as the unsafe SafeString that resolving it gives.
    c.insert(QStringLiteral("text"), QStringLiteral("t"));
    c.insert(QStringLiteral("empty"), QString());
    QVERIFY(FilterExpression(QStringLiteral("text"), m_parser).isTrue(&c));
    QVERIFY(!FilterExpression(QStringLiteral("empty"), m_parser).isTrue(&c));
    // Truth is judged on the outcome of the filters: upper turns empty text into empty text, which
    // is false.
    QVERIFY(!FilterExpression(QStringLiteral("empty|upper"), m_parser).isTrue(&c));
    const QVariant text = FilterExpression(QStringLiteral("text"), m_parser).resolve(&c);
    QCOMPARE(text.typeId(), qMetaTypeId<SafeString>());
    QVERIFY(!text.value<SafeString>().isSafe());
    // A default-constructed expression can be asked and resolved without a parser; it gives an
    // invalid value.
    QVERIFY(!FilterExpression().isValid());
    QVERIFY(!FilterExpression().resolve(&c).isValid());
}

void TestFilterExpression::copies()
{
    const FilterExpression original(QStringLiteral("x|arg:1|upper"), m_parser);
    FilterExpression copy(original);
    FilterExpression assigned;
    assigned = original;
    FilterExpression &self = assigned;
    // Self-assignment must leave the contents whole: the loop below expects assigned to hold both
    // filters and the prepared argument.
    assigned = self;
    Context c;
    for (const FilterExpression *fe : {&copy, &assigned}) {
        QCOMPARE(fe->filters(), original.filters());
        // x is missing from the context, but arg describes just its argument, int:1, and upper
        // then makes that INT:1. The result shows that the argument and the order of the filters
        // were copied.
        QCOMPARE(getSafeString(fe->resolve(&c)).string(), QStringLiteral("INT:1"));
    }

    // A copy outlives the expression it was made from; assigning an empty one empties it.
    FilterExpression kept;
    {
        const FilterExpression temporary(QStringLiteral("y.z|upper"), m_parser);
        // The source is destroyed at the closing brace, so everything checked on kept from here on
        // has to be held by kept itself.
        kept = temporary;
    }
    // The path y.z is followed through this hash: y finds the hash, z the string low in it.
    c.insert(QStringLiteral("y"), QVariantHash{{QStringLiteral("z"), QStringLiteral("low")}});
    QCOMPARE(getSafeString(kept.resolve(&c)).string(), QStringLiteral("LOW"));
    QCOMPARE(kept.variable().lookups(), (QStringList{QStringLiteral("y"), QStringLiteral("z")}));
    // The variable lives in its expression's block: a copy of it outlives the expression and its copies.
    Variable variable = kept.variable();
    // From here on variable stands alone, and kept is the empty expression that the checks at the
    // end look at.
    kept = FilterExpression();
    QCOMPARE(variable.lookups(), (QStringList{QStringLiteral("y"), QStringLiteral("z")}));
    // A variable is the operand without the filters: low here, where the whole expression gave
    // LOW.
    QCOMPARE(getSafeString(variable.resolve(&c)).string(), QStringLiteral("low"));
    // The expression is a temporary that ends with this statement, so the literal must live on
    // through variable. The filter is again left out: text, not TEXT.
    variable = FilterExpression(QStringLiteral("\"text\"|upper"), m_parser).variable();
    QCOMPARE(getSafeString(variable.resolve(&c)).string(), QStringLiteral("text"));
    variable = Variable();
    QVERIFY(!kept.isValid());
    QVERIFY(!kept.variable().isValid());
    QVERIFY(kept.filters().isEmpty());
    QVERIFY(!kept.isTrue(&c));
}

// An expression is resolved in every render against whatever the context then holds; copies made between
// renders resolve the same way. Short plain paths, long ones and localized ones.
void TestFilterExpression::sameExpressionChangingData_data()
{
    QTest::addColumn<QString>("text");
    // The names to nest the data under, given apart from the text because that may also hold a
    // filter.
    QTest::addColumn<QStringList>("path");

    QTest::newRow("one name") << "a" << QStringList{"a"};
    QTest::newRow("three names") << "a.b.c" << QStringList{"a", "b", "c"};
    QTest::newRow("four names") << "a.b.c.d" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("with a filter") << "a.b|upper" << QStringList{"a", "b"};
}

void TestFilterExpression::sameExpressionChangingData()
{
    QFETCH(QString, text);
    QFETCH(QStringList, path);

    // Every hash built anew, keys included, around a string value at the end of the path.
    const auto nested = [&path](const QString &value) {
        // Built from the inside out: for the path a, b and the value y, first b is mapped to y,
        // then a to that hash.
        QVariant v = value;
        for (qsizetype i = path.size() - 1; i >= 0; --i)
            v = QVariantHash{{QString(path.at(i).constData(), path.at(i).size()), v}};
        // The loop has run at least once, as no path in the table is empty, so v holds a hash by
        // now.
        return v.toHash();
    };
    const bool upper = text.endsWith(QLatin1String("|upper"));
    const auto expected = [upper](const char *value) {
        return upper ? QString::fromLatin1(value).toUpper() : QString::fromLatin1(value);
    };
    const FilterExpression fe(text, m_parser);
    {
        // This context and its hashes are gone after the block. Anything the expression kept
        // pointing into them would show in the second render.
        Context c(nested(QStringLiteral("x<")));
        QCOMPARE(getSafeString(fe.resolve(&c)).string(), expected("x<"));
        QVERIFY(fe.isTrue(&c));
    }
    // Copied after the first render, so the copy also takes over whatever that render left behind
    // in the expression.
    const FilterExpression copy = fe;
    Context c(nested(QStringLiteral("y")));
    for (const FilterExpression *e : {&fe, &copy}) {
        // Both must now give y; x< would mean that a result of the first render was reused.
        const QVariant value = e->resolve(&c);
        QCOMPARE(getSafeString(value).string(), expected("y"));
        // The same value as the variable itself gives, text and type (a QString stays one past the first name).
        if (!upper)
            QCOMPARE(value.typeId(), e->variable().resolve(&c).typeId());
    }
    c.push();
    // The inner scope hides the first name as a whole. For a.b.c, b is then sought in a string and
    // not found, and the outer hash is not tried, so the result is empty. For a alone the new
    // string itself is the result.
    c.insert(path.first(), QStringLiteral("shadowed"));
    QCOMPARE(getSafeString(copy.resolve(&c)).string(), path.size() == 1 ? expected("shadowed") : QString());
    c.pop();
    // The path exists in full but ends in an empty string, which must be false although the same
    // expression was true in the first render.
    Context empty(nested(QString()));
    QVERIFY(!copy.isTrue(&empty));
}

QTEST_GUILESS_MAIN(TestFilterExpression)
#include "tst_filterexpression.moc"
