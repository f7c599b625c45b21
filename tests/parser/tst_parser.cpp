// Parser: error messages with line and template name, stop lists, token call-backs, body helpers and library loading.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/exception.h>
#include <quillet/filter.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/template.h>

#include "core/lexer_p.h"

#include <QtCore/QTextStream>
#include <QtTest/QTest>

using namespace Quillet;

namespace
{

// The node a factory would parse bodies for.
class HostNode : public Node
{
public:
    // Renders nothing, because bodies() and bodyErrors() only pass this node to the parser as the
    // owner of a body. The text they compare comes from the parsed node lists.
    void render(OutputStream *, Context *) const override {}
};

// Renders a node list without a template around it. The context is empty, so a body can only show
// literal text and what its own tags write. The stream is flushed before text is returned, so
// nothing it still holds is lost.
QString rendered(const NodeList &nodes)
{
    QString text;
    QTextStream textStream(&text);
    OutputStream stream(&textStream);
    Context c;
    nodes.render(&stream, &c);
    textStream.flush();
    return text;
}

} // namespace

// Most slots come in pairs: the _data slot fills a table, and Qt Test calls the slot of the same
// name once for each row. errors() and parsing() go through TemplateImpl, while tokenStream(),
// bodies(), bodyErrors() and sharedFilters() drive a Parser directly and so see its exceptions
// before any template handles them.
class TestParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, and for each row of a
    // data-driven one, so libraries loaded by one row cannot reach the next.
    void init();
    void cleanup();

    void errors_data();
    void errors();
    void parsing_data();
    void parsing();
    void laterLibraryWins();
    void loadLibReplacesEarlierTags();
    void tokenStream();
    void bodies_data();
    void bodies();
    void bodyErrors_data();
    void bodyErrors();
    void nestingLimit();
    void sharedFilters();

private:
    // An engine that knows only the test libraries.
    static std::unique_ptr<Engine> makeEngine(const QStringList &libraries);
    // Templates are given this as a plain pointer. They are locals of the test functions, so they
    // are gone before cleanup() destroys the engine.
    std::unique_ptr<Engine> m_engine;
};

std::unique_ptr<Engine> TestParser::makeEngine(const QStringList &libraries)
{
    auto engine = std::make_unique<Engine>();
    engine->addPluginPath(QStringLiteral(QUILLET_BUILD_DIR "/tests/plugins"));
    // Without the usual default libraries, the only tags and filters known are those of the listed
    // libraries. The rows that expect unknown names rely on this.
    for (const QString &name : engine->defaultLibraries())
        engine->removeDefaultLibrary(name);
    // The order of the list matters: where two libraries define the same name, the later one wins,
    // as laterLibraryWins() checks.
    for (const QString &name : libraries)
        engine->addDefaultLibrary(name);
    return engine;
}

void TestParser::init()
{
    // quillet_othertags is left out on purpose, so that its tag "extra" is unknown until a
    // template loads the library.
    m_engine = makeEngine({QStringLiteral("quillet_testtags")});
}

void TestParser::cleanup()
{
    m_engine.reset();
}

void TestParser::errors_data()
{
    // The column names and types must match the QFETCH lines in errors(). The error code travels
    // as a plain int, so the enum needs no registration as a meta type.
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("smartTrim");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // Line numbers in messages count from 0. The quoted part is the text after the empty tag,
    // which is empty here because the tag ends the content.
    QTest::newRow("empty block tag") << "{% %}" << false << int(EmptyBlockTagError)
                                     << "Empty block tag before \"\", line 0, t";
    QTest::newRow("empty variable") << "abc{{ }}def" << false << int(EmptyVariableError)
                                    << "Empty variable before \"def\", line 0, t";
    // The quote stops after 20 characters: ten digits and the letters a to j fit, and XYZ is
    // dropped.
    QTest::newRow("empty variable, next text cut to 20")
        << "{{ }}0123456789abcdefghijXYZ" << false << int(EmptyVariableError)
        << "Empty variable before \"0123456789abcdefghij\", line 0, t";
    // Under smart trim no text token follows a final tag.
    QTest::newRow("empty variable, last token") << "x\n{{ }}" << true << int(EmptyVariableError)
                                                << "Empty variable before \"\", line 1, t";
    QTest::newRow("unknown tag") << "{% foo %}" << false << int(InvalidBlockTagError)
                                 << "Invalid block tag on line 0: 'foo''. Did you forget to register or load this tag?";
    // Raised by the body parse, then extended by the outer one.
    QTest::newRow("unexpected tag in body") << "{% block %}{% foo %}{% end %}" << false << int(InvalidBlockTagError)
                                            << "Invalid block tag on line 0: 'foo', expected 'alt', 'end', line 0, t";
    // The list in parentheses names each tag that could have ended the body at that point, here
    // both "alt" and "end".
    QTest::newRow("unclosed body") << "{% block %}text" << false << int(UnclosedBlockTagError)
                                   << "Unclosed tag in template t. Expected one of: (alt end), line 0, t";
    // Once "alt" has been taken, only "end" can close the block, so the list shrinks to one name.
    QTest::newRow("unclosed alt branch") << "{% block %}a{% alt %}b" << false << int(UnclosedBlockTagError)
                                         << "Unclosed tag in template t. Expected one of: (end), line 0, t";
    QTest::newRow("unknown filter") << "{{ x|nosuch }}" << false << int(UnknownFilterError)
                                    << "Unknown filter: nosuch, line 0, t";
    QTest::newRow("unknown filter, later line") << "a\nb\n\n{{ x|nosuch }}" << false << int(UnknownFilterError)
                                                << "Unknown filter: nosuch, line 3, t";
    // The expression is read as far as the variable a, and what is left over, ":b", is quoted
    // together with the whole expression.
    QTest::newRow("filter expression syntax") << "{{ a:b }}" << false << int(TagSyntaxError)
                                              << "Could not parse the remainder, :b from a:b, line 0, t";
    QTest::newRow("variable syntax") << "{{ _a }}" << false << int(TagSyntaxError)
                                     << "Variables and attributes may not begin with underscores: _a, line 0, t";
    // A factory that returns no node is reported under the same code as an empty block tag, so
    // only the message tells the two apart.
    QTest::newRow("null node") << "\n{% null %}" << false << int(EmptyBlockTagError)
                               << "Failed to get node from null, line 1, t";
    QTest::newRow("factory throws") << "{% throw now %}" << false << int(TagSyntaxError)
                                    << "throw tag refused, line 0, t";
    // "endskip x" is not the exact tag "endskip", so the search goes on to the end of the content
    // and fails.
    QTest::newRow("skipPast runs out") << "{% skip %}a{% endskip x %}b" << false << int(UnclosedBlockTagError)
                                       << "No closing tag found for endskip, line 0, t";
    // Text and comments may come before such a node, as the row "mustBeFirst after text" in
    // parsing_data() shows, but a variable may not. At the top level this message carries no line
    // or template name.
    QTest::newRow("mustBeFirst after variable") << "a{{ x }}{% first %}" << false << int(TagSyntaxError)
                                                << "Node appeared twice in template: TestTags::FirstNode";
    QTest::newRow("mustBeFirst after block") << "{% where %}{% first %}" << false << int(TagSyntaxError)
                                             << "Node appeared twice in template: TestTags::FirstNode";
    QTest::newRow("mustBeFirst twice") << "{% first %}{% first %}" << false << int(TagSyntaxError)
                                       << "Node appeared twice in template: TestTags::FirstNode";
    QTest::newRow("missing library") << "{% load nosuchlib %}" << false << int(TagSyntaxError)
                                     << "Plugin library 'nosuchlib' not found., line 0, t";
    QTest::newRow("tag of an unloaded library") << "{% extra %}" << false << int(InvalidBlockTagError)
                                                << "Invalid block tag on line 0: 'extra''. Did you forget to register or load this tag?";

    // Inside bodies the message names the innermost place once: enclosing tags pass it on unchanged.
    QTest::newRow("unknown filter two bodies down") << "{% block %}\n{% block %}\n{{ x|nosuch }}{% end %}{% end %}"
                                                    << false << int(UnknownFilterError) << "Unknown filter: nosuch, line 2, t";
    QTest::newRow("factory error two bodies down") << "{% block %}\n{% block %}{% alt %}\n{% throw %}{% end %}{% end %}"
                                                   << false << int(TagSyntaxError) << "throw tag refused, line 2, t";
    QTest::newRow("missing library two bodies down")
        << "{% block %}\n{% block %}{% load nosuchlib %}{% end %}{% end %}" << false << int(TagSyntaxError)
        << "Plugin library 'nosuchlib' not found., line 1, t";
    QTest::newRow("empty variable in a body") << "{% block %}{% block %}\n{{ }}x{% end %}{% end %}" << false
                                              << int(EmptyVariableError) << "Empty variable before \"x\", line 1, t";
    QTest::newRow("empty block tag in a body") << "{% block %}\n{% block %}{% %}{% end %}{% end %}" << false
                                               << int(EmptyBlockTagError) << "Empty block tag before \"\", line 1, t";
    QTest::newRow("null node in a body") << "{% block %}{% block %}\n{% null %}{% end %}{% end %}" << false
                                         << int(EmptyBlockTagError) << "Failed to get node from null, line 1, t";
    // Errors without the suffix of their own get the one of the innermost tag around them.
    QTest::newRow("unexpected tag two bodies down") << "{% block %}\n{% block %}\n{% foo %}{% end %}{% end %}"
                                                    << false << int(InvalidBlockTagError)
                                                    << "Invalid block tag on line 2: 'foo', expected 'alt', 'end', line 1, t";
    // The missing end is noticed at the end of the content, but the line is that of the inner
    // block tag, which follows one line break.
    QTest::newRow("unclosed inner body") << "{% block %}\n{% block %}x" << false << int(UnclosedBlockTagError)
                                         << "Unclosed tag in template t. Expected one of: (alt end), line 1, t";
    QTest::newRow("mustBeFirst two bodies down") << "{% block %}\n{% block %}{{ x }}{% first %}{% end %}{% end %}"
                                                 << false << int(TagSyntaxError)
                                                 << "Node appeared twice in template: TestTags::FirstNode, line 1, t";
}

void TestParser::errors()
{
    QFETCH(QString, content);
    QFETCH(bool, smartTrim);
    QFETCH(int, code);
    QFETCH(QString, message);

    // The object name is set before the content because the messages quote it as the template
    // name.
    TemplateImpl t(m_engine.get(), smartTrim);
    t.setObjectName(QStringLiteral("t"));
    t.setContent(content);
    QCOMPARE(int(t.error()), code);
    QCOMPARE(t.errorString(), message);
}

void TestParser::parsing_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("output");

    // The block tag writes a slash between its two branches, and the next row shows that it leaves
    // the slash out when there is no "alt".
    QTest::newRow("body and alt") << "{% block %}a{% alt %}b{% end %}!" << "a/b!";
    QTest::newRow("body only") << "{% block %}a{% end %}!" << "a!";
    QTest::newRow("nested blocks") << "{% block %}<{% block %}x{% alt %}y{% end %}>{% end %}" << "<x/y>";
    // The stop tag matches on its first word and is left for the factory.
    QTest::newRow("stop tag with arguments") << "{% block %}a{% end extra words %}c" << "ac";
    // "endskip x" does not end the skipping, so x and y are both dropped and output resumes after
    // the plain "endskip".
    QTest::newRow("skipPast needs the exact tag") << "{% skip %}x{% endskip x %}y{% endskip %}z" << "z";
    // The tag consumes the text token that follows it, so "hello" appears only once, as part of
    // the tag's own output.
    QTest::newRow("takeNextToken") << "{% take %}hello" << "0:hello";
    // The tag takes the next token and puts it back, after which the parser handles it as ordinary
    // text, exactly once.
    QTest::newRow("prependToken after take") << "{% putback %}abc" << "abc";
    QTest::newRow("mustBeFirst after text") << "abc\n{# note #}{% first %}x" << "abc\nfirstx";
    // The load tag writes nothing itself, and "extra" is known to the tags parsed after it.
    QTest::newRow("loadLib") << "{% load quillet_othertags %}{% extra %}" << "extra";
    QTest::newRow("empty text tokens") << "{% where %}{% where %}" << "tt";
}

void TestParser::parsing()
{
    QFETCH(QString, content);
    QFETCH(QString, output);

    TemplateImpl t(m_engine.get());
    t.setObjectName(QStringLiteral("t"));
    t.setContent(content);
    // Checked before rendering, so that a template that fails to parse shows its message instead
    // of a puzzling difference in output.
    QCOMPARE(t.errorString(), QString());
    Context c;
    QCOMPARE(t.render(&c), output);
}

void TestParser::laterLibraryWins()
{
    // Both libraries define "block" and "upper". The "block" of the second takes no body, so the
    // template parses without an "end" tag.
    auto engine = makeEngine({QStringLiteral("quillet_testtags"), QStringLiteral("quillet_othertags")});
    TemplateImpl t(engine.get());
    t.setContent(QStringLiteral("{% block %}|{{ x|upper }}|{% where %}"));
    QCOMPARE(t.errorString(), QString());
    Context c;
    c.insert(QStringLiteral("x"), QStringLiteral("a"));
    QCOMPARE(t.render(&c), QStringLiteral("other-block|other-upper|"));
}

void TestParser::loadLibReplacesEarlierTags()
{
    TemplateImpl t(m_engine.get());
    // Names are looked up while parsing. The first "upper" is bound before the load and still
    // gives "A", while the second one and the block come from the newly loaded library.
    t.setContent(QStringLiteral("{{ x|upper }}{% load quillet_othertags %}{{ x|upper }}{% block %}"));
    QCOMPARE(t.errorString(), QString());
    Context c;
    c.insert(QStringLiteral("x"), QStringLiteral("a"));
    QCOMPARE(t.render(&c), QStringLiteral("Aother-upperother-block"));
}

void TestParser::tokenStream()
{
    TemplateImpl t(m_engine.get());
    // A token is given as type, line number and content. Distinct types and lines let the checks
    // below tell that a token comes back unchanged.
    const QList<Token> tokens{{TextToken, 0, QStringLiteral("a")}, {BlockToken, 1, QStringLiteral("b")}};
    Parser p(tokens, &t);

    QVERIFY(p.hasNextToken());
    const Token first = p.takeNextToken();
    QCOMPARE(first.content, QStringLiteral("a"));
    // Prepended tokens come back last in, first out: after v and then w are put in front, the
    // order is w, v and the remaining b.
    p.prependToken({VariableToken, 5, QStringLiteral("v")});
    p.prependToken({TextToken, 6, QStringLiteral("w")});
    QCOMPARE(p.takeNextToken().content, QStringLiteral("w"));
    const Token v = p.takeNextToken();
    QCOMPARE(v.tokenType, int(VariableToken));
    QCOMPARE(v.lineNumber, 5);
    // This drops b, the last of the two tokens the parser started with.
    p.removeNextToken();
    QVERIFY(!p.hasNextToken());

    // Past the end: an empty text token, and no harm done.
    const Token none = p.takeNextToken();
    QCOMPARE(none.tokenType, int(TextToken));
    QVERIFY(none.content.isEmpty());
    // Removing from an exhausted parser does nothing, and a token prepended afterwards can still
    // be parsed, here into a single text node.
    p.removeNextToken();
    QVERIFY(!p.hasNextToken());
    p.prependToken({TextToken, 0, QStringLiteral("z")});
    QCOMPARE(p.parse(&t).size(), 1);
}

// parseBody() with an empty middle tag, parseBodies(…, "else", "end") otherwise.
void TestParser::bodies_data()
{
    // "rest" is the content of the token right after the end tag, which shows that the body parse
    // consumed the end tag and nothing beyond it.
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("middleTag");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("alternative");
    QTest::addColumn<QString>("rest");

    QTest::newRow("body") << "a{% end %}b" << "" << "a" << "" << "b";
    // The middle tag is optional: without it, the alternative is an empty list and the whole body
    // lands in main.
    QTest::newRow("no middle tag") << "a{% end %}b" << "else" << "a" << "" << "b";
    QTest::newRow("middle tag") << "a{% else %}b{% end %}c" << "else" << "a" << "b" << "c";
    QTest::newRow("empty bodies") << "{% else %}{% end %}" << "else" << "" << "" << "";
    // The inner block takes its own "alt" and "end".
    QTest::newRow("nested tag with the same tags") << "a{% block %}b{% alt %}c{% end %}{% else %}d{% end %}"
                                                   << "else" << "ab/c" << "d" << "";
}

void TestParser::bodies()
{
    QFETCH(QString, content);
    QFETCH(QString, middleTag);
    QFETCH(QString, main);
    QFETCH(QString, alternative);
    QFETCH(QString, rest);

    TemplateImpl t(m_engine.get());
    // The tokens come straight from the lexer, with smart trim off, so no template parse stands
    // between the test and the body helpers.
    Parser p(Lexer(content).tokenize(false), &t);
    HostNode host;
    if (middleTag.isEmpty()) {
        QCOMPARE(rendered(p.parseBody(&host, QStringLiteral("end"))), main);
    } else {
        const Parser::Bodies bodies = p.parseBodies(&host, middleTag, QStringLiteral("end"));
        QCOMPARE(rendered(bodies.main), main);
        QCOMPARE(rendered(bodies.alternative), alternative);
    }
    // A null and an empty QString compare equal, so an empty "rest" matches both an exhausted
    // parser and an empty text token.
    QCOMPARE(p.hasNextToken() ? p.takeNextToken().content : QString(), rest);
}

void TestParser::bodyErrors_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("middleTag");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // These messages have no line and template suffix, because the helpers are called directly and
    // no enclosing tag adds one.
    QTest::newRow("end tag with arguments") << "a{% end x %}" << "" << int(TagSyntaxError)
                                            << "'end' tag takes no arguments: end x";
    QTest::newRow("end tag with arguments, no middle tag") << "a{% end x %}" << "else" << int(TagSyntaxError)
                                                           << "'end' tag takes no arguments: end x";
    QTest::newRow("middle tag with arguments") << "a{% else x %}b{% end %}" << "else" << int(TagSyntaxError)
                                               << "'else' tag takes no arguments: else x";
    QTest::newRow("end tag after middle tag with arguments") << "a{% else %}b{% end x %}" << "else"
                                                             << int(TagSyntaxError)
                                                             << "'end' tag takes no arguments: end x";
    QTest::newRow("unclosed body") << "a" << "" << int(UnclosedBlockTagError)
                                   << "Unclosed tag in template t. Expected one of: (end)";
    // Before the middle tag either name may end the body, so both are listed. In the next row
    // "else" is already used up and only "end" remains.
    QTest::newRow("unclosed before middle tag") << "a" << "else" << int(UnclosedBlockTagError)
                                                << "Unclosed tag in template t. Expected one of: (else end)";
    QTest::newRow("unclosed after middle tag") << "a{% else %}b" << "else" << int(UnclosedBlockTagError)
                                               << "Unclosed tag in template t. Expected one of: (end)";
    // After the first "else" the second body stops only at "end", so another "else" is treated as
    // an ordinary tag that nobody knows.
    QTest::newRow("second middle tag") << "a{% else %}b{% else %}c{% end %}" << "else" << int(InvalidBlockTagError)
                                       << "Invalid block tag on line 0: 'else', expected 'end'";
}

void TestParser::bodyErrors()
{
    QFETCH(QString, content);
    QFETCH(QString, middleTag);
    QFETCH(int, code);
    QFETCH(QString, message);

    TemplateImpl t(m_engine.get());
    t.setObjectName(QStringLiteral("t"));
    Parser p(Lexer(content).tokenize(false), &t);
    HostNode host;
    try {
        if (middleTag.isEmpty())
            p.parseBody(&host, QStringLiteral("end"));
        else
            p.parseBodies(&host, middleTag, QStringLiteral("end"));
        // Reached only if the helper returned normally, which would otherwise let the row pass
        // without a check.
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(int(e.errorCode()), code);
        QCOMPARE(e.message(), message);
    }
}

void TestParser::nestingLimit()
{
    const auto nested = [](int depth) {
        // Each level adds one line break after its opening tag, so the tag of level n stands on
        // line n - 1, counted from 0.
        return QStringLiteral("{% block %}\n").repeated(depth) + QStringLiteral("x")
            + QStringLiteral("{% end %}").repeated(depth);
    };
    TemplateImpl t(m_engine.get());
    t.setObjectName(QStringLiteral("t"));
    t.setContent(nested(256));
    QCOMPARE(t.error(), NoError);
    Context c;
    // 256 line breaks and the x make 257 characters, which shows that every level was rendered.
    QCOMPARE(t.render(&c).size(), 257);

    // One level more, or far more (which would overflow the stack), is an
    // error that leaves every level unextended.
    for (int depth : {257, 100000}) {
        t.setContent(nested(depth));
        QCOMPARE(t.error(), TagSyntaxError);
        QCOMPARE(t.errorString(), QStringLiteral("Tags nested more than 256 levels deep, line 256, t"));
    }
}

void TestParser::sharedFilters()
{
    TemplateImpl t(m_engine.get());
    // Filter lookup needs no tokens, since the filters come from the libraries of the template's
    // engine.
    Parser p({}, &t);
    const QSharedPointer<Filter> upper = p.getFilter(QStringLiteral("upper"));
    QVERIFY(upper);
    // Shared pointers compare by address, so this asks for the very same filter object, not merely
    // an equal one.
    QCOMPARE(p.getFilter(QStringLiteral("upper")), upper);
    QVERIFY(p.getFilter(QStringLiteral("lower")) != upper);
    try {
        p.getFilter(QStringLiteral("nosuch"));
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(int(e.errorCode()), int(UnknownFilterError));
        QCOMPARE(e.message(), QStringLiteral("Unknown filter: nosuch"));
    }
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestParser)
#include "tst_parser.moc"
