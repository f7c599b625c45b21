// TemplateImpl: compiling, rendering, error state, logging and the stream a render escapes with.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/outputstream.h>
#include <quillet/renderresult.h>
#include <quillet/safestring.h>
#include <quillet/template.h>
#include <quillet/util.h>

#include <QtCore/QLoggingCategory>
#include <QtCore/QTextStream>
#include <QtTest/QTest>

using namespace Quillet;

namespace
{

// A stream for a format that escapes only "<", and differently from HTML.
class BracketStream : public OutputStream
{
public:
    // The text stream is held by pointer, so it has to outlive this object. The tests declare it
    // first for that reason.
    explicit BracketStream(QTextStream *stream)
        : OutputStream(stream)
    {
    }
    QString escape(const QString &input) const override
    {
        // The input is const, so the replacement runs on a copy. "<b>" becomes "[lt]b>": the ">"
        // stays, which tells this result apart from the HTML one, "&lt;b&gt;".
        return QString(input).replace(QLatin1Char('<'), QLatin1String("[lt]"));
    }
    // Returns the same subclass on another text stream, so output rendered through a clone keeps
    // the bracket rule instead of the base class's HTML escaping.
    QSharedPointer<OutputStream> clone(QTextStream *stream) const override
    {
        return QSharedPointer<OutputStream>(new BracketStream(stream));
    }
};

struct LogRecord {
    QtMsgType type;
    QString category;
    QString message;
};
// Global because a Qt message handler is a plain function with no user data. It keeps its records
// until a test clears it.
QList<LogRecord> s_log;
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    s_log.append({type, QString::fromLatin1(context.category), message});
}

} // namespace

// Each test compiles a small template through make() against a fresh engine, renders it and
// compares both the output and the error state. Compiling and the plain render() forms record
// their error in the template, while the forms that take a RenderResult leave that record alone.
// Tests ending in _data supply the rows for the test of the same name.
class TestTemplate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every test function and every data row, so a test
    // may change or destroy the engine without affecting the next.
    void init();
    void cleanup();

    void emptyContent();
    void compileErrorIsRecordedAndLogged();
    void renderAfterFailedCompile();
    void failedRecompileKeepsNodes();
    void renderErrorKeepsOutputAndPopsRenderContext();
    void renderResultGoesToTheCaller_data();
    void renderResultGoesToTheCaller();
    void renderEscapes();
    void nodeListRoundTrip();
    void smartTrim();
    void clearsExternalMedia();
    void missingDefaultLibrary();
    void engineGone();
    void filtersEscapeLikeTheRenderStream_data();
    void filtersEscapeLikeTheRenderStream();

private:
    // Templates get only a raw pointer to this engine, and engineGone() shows that they do not
    // keep it alive.
    std::unique_ptr<Engine> m_engine;
    Template make(const QString &content, const QString &name = QStringLiteral("t")) const;
};

void TestTemplate::init()
{
    m_engine = std::make_unique<Engine>();
    m_engine->addPluginPath(QStringLiteral(QUILLET_BUILD_DIR "/tests/plugins"));
    // With the standard libraries removed, tags and filters such as "block" and "upper" can only
    // come from the test library added below.
    for (const QString &name : m_engine->defaultLibraries())
        m_engine->removeDefaultLibrary(name);
    m_engine->addDefaultLibrary(QStringLiteral("quillet_testtags"));
}

void TestTemplate::cleanup()
{
    // Templates are locals of the test functions, so they are gone before the engine is destroyed
    // here.
    m_engine.reset();
}

Template TestTemplate::make(const QString &content, const QString &name) const
{
    Template t(new TemplateImpl(m_engine.get()));
    t->setObjectName(name);
    t->setContent(content);
    return t;
}

// Setting an empty string compiles nothing: a new template stays without nodes, and a compiled one
// keeps the nodes it had.
void TestTemplate::emptyContent()
{
    Template fresh = make(QString());
    QVERIFY(fresh->nodeList().isEmpty());
    QCOMPARE(fresh->error(), NoError);

    Template compiled = make(QStringLiteral("a{{ x }}"));
    const NodeList before = compiled->nodeList();
    QCOMPARE(before.size(), 3);
    compiled->setContent(QString());
    QCOMPARE(compiled->nodeList(), before);

    // Nor does it clear an error.
    Template failed = make(QStringLiteral("{{ }}"));
    failed->setContent(QString());
    QCOMPARE(failed->error(), EmptyVariableError);
}

void TestTemplate::compileErrorIsRecordedAndLogged()
{
    // Silent by default: the application reads the error back and reports it itself.
    s_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    make(QStringLiteral("{{ }}"));
    // Only the count is kept here. The checks wait until the handler and the filter rules are
    // restored, because a failing QCOMPARE returns from the function and would leave both in place
    // for later tests.
    const qsizetype quietCount = s_log.size();

    // Enabling the category's debug output shows each recorded error.
    QLoggingCategory::setFilterRules(QStringLiteral("orbit.quillet.debug=true"));
    Template t = make(QStringLiteral("{{ }}"));
    // An empty rule string drops the debug rule set above.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    QCOMPARE(t->error(), EmptyVariableError);
    QCOMPARE(t->errorString(), QStringLiteral("Empty variable before \"\", line 0, t"));
    QCOMPARE(quietCount, 0);
    QCOMPARE(s_log.size(), 1);
    QCOMPARE(s_log.first().type, QtDebugMsg);
    QCOMPARE(s_log.first().category, QStringLiteral("orbit.quillet"));
    // Written as a quoted QString.
    QCOMPARE(s_log.first().message, QStringLiteral("\"Empty variable before \\\"\\\", line 0, t\""));
}

void TestTemplate::renderAfterFailedCompile()
{
    Template t = make(QStringLiteral("abc{{ x|nosuch }}"));
    QCOMPARE(t->error(), UnknownFilterError);
    Context c;
    // The failed compile stored no nodes, not even the text "abc" before the bad tag, so there is
    // nothing to render. This render succeeds and its result replaces the compile error, so a
    // caller has to read error() before rendering.
    QCOMPARE(t->render(&c), QString());
    QCOMPARE(t->error(), NoError);
    QCOMPARE(t->errorString(), QString());
}

void TestTemplate::failedRecompileKeepsNodes()
{
    Template t = make(QStringLiteral("old"));
    // The text "new" is valid but the tag after it is not. Nodes are replaced only when the whole
    // content compiles, so the error describes the new content while render() still shows the old.
    t->setContent(QStringLiteral("new{% nosuch %}"));
    QCOMPARE(t->error(), InvalidBlockTagError);
    Context c;
    QCOMPARE(t->render(&c), QStringLiteral("old"));

    t->setContent(QStringLiteral("new"));
    QCOMPARE(t->error(), NoError);
    QCOMPARE(t->render(&c), QStringLiteral("new"));
}

void TestTemplate::renderErrorKeepsOutputAndPopsRenderContext()
{
    // The seen tag writes "new" and the first variable "X". Then the fail filter throws, so the
    // last variable and "end" are not written and "newX" remains.
    Template t = make(QStringLiteral("{% seen %}{{ x }}{{ x|fail }}{{ x }}end"));
    QCOMPARE(t->error(), NoError);
    Context c;
    c.insert(QStringLiteral("x"), QStringLiteral("X"));

    QString out;
    QTextStream ts(&out);
    OutputStream stream(&ts);
    // The stream is returned even when the render fails, so the return value says nothing about
    // success.
    QCOMPARE(t->render(&stream, &c), &stream);
    ts.flush();
    QCOMPARE(out, QStringLiteral("newX"));
    QCOMPARE(t->error(), UnknownFilterError);
    QCOMPARE(t->errorString(), QStringLiteral("fail filter failed"));

    // Had the failed render left its hash pushed, this render would share it
    // and the node would find its own data again.
    QCOMPARE(t->render(&c), QStringLiteral("newX"));
}

void TestTemplate::renderResultGoesToTheCaller_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("errorString");
    // Holds name:line:column, with line and column counted from 1, unlike the line in the error
    // text. It is empty when the result has no valid position.
    QTest::addColumn<QString>("position");

    QTest::newRow("success") << QStringLiteral("a{{ x }}") << QStringLiteral("aX") << int(NoError) << QString()
                             << QString();
    // The first "{{ x }}" fills columns 1 to 7, so the failing tag starts at column 8.
    QTest::newRow("render error") << QStringLiteral("{{ x }}{{ x|fail }}{{ x }}") << QStringLiteral("X")
                                  << int(UnknownFilterError) << QStringLiteral("fail filter failed")
                                  << QStringLiteral("t:1:8");
    // Unlike the recording form, which renders the nodes it has and then reports success.
    QTest::newRow("compile error") << QStringLiteral("abc{{ x|nosuch }}") << QString() << int(UnknownFilterError)
                                   << QStringLiteral("Unknown filter: nosuch, line 0, t") << QStringLiteral("t:1:4");
}

void TestTemplate::renderResultGoesToTheCaller()
{
    QFETCH(QString, content);
    QFETCH(QString, output);
    QFETCH(int, error);
    QFETCH(QString, errorString);
    QFETCH(QString, position);

    Template t = make(content);
    // Taken before any render. In the compile error row it is UnknownFilterError, and the renders
    // below must not reset it.
    const Error recorded = t->error();
    Context c;
    c.insert(QStringLiteral("x"), QStringLiteral("X"));

    // Starts out holding an error, so the success row passes only if render() overwrites the old
    // value.
    RenderResult result(TagSyntaxError, QStringLiteral("overwritten"));
    QCOMPARE(t->render(&c, &result), output);
    QCOMPARE(int(result.error()), error);
    QCOMPARE(result.errorString(), errorString);
    QCOMPARE(result.hasError(), error != NoError);
    QCOMPARE(result.errorPosition().isValid() ? result.errorPosition().toString() : QString(), position);
    // A null result is allowed: the error is dropped and the output stays the same.
    QCOMPARE(t->render(&c, nullptr), output);

    QString streamed;
    QTextStream ts(&streamed);
    OutputStream stream(&ts);
    RenderResult again;
    QCOMPARE(t->render(&stream, &c, &again), &stream);
    ts.flush();
    QCOMPARE(streamed, output);
    // One result started with an error and the other empty, so equality shows that neither
    // starting value survives and that both forms report alike.
    QCOMPARE(again, result);

    // Nothing of these renders reaches the template's recorded result.
    QCOMPARE(t->error(), recorded);
}

void TestTemplate::renderEscapes()
{
    Template t = make(QStringLiteral("Hello {{ name }}"));
    Context c;
    c.insert(QStringLiteral("name"), QStringLiteral("<b>"));
    QCOMPARE(t->render(&c), QStringLiteral("Hello &lt;b&gt;"));
    // Escaping is on in a new Context and is read at render time, so the same compiled template
    // now writes the raw value.
    c.setAutoEscape(false);
    QCOMPARE(t->render(&c), QStringLiteral("Hello <b>"));
}

void TestTemplate::nodeListRoundTrip()
{
    Template t = make(QStringLiteral("a{{ x|upper }}{% block %}b{% end %}"));
    Context c;
    c.insert(QStringLiteral("x"), QStringLiteral("y"));
    const QString before = t->render(&c);
    QCOMPARE(before, QStringLiteral("aYb"));
    // Handing a template its own list must leave the nodes usable.
    t->setNodeList(t->nodeList());
    QCOMPARE(t->render(&c), before);

    // This compile fails, so the nodes that render "aYb" are still in place. The empty output
    // below therefore shows that setNodeList() removed them, while the recorded error stays.
    t->setContent(QStringLiteral("{% %}"));
    t->setNodeList(NodeList());
    QCOMPARE(t->error(), EmptyBlockTagError);
    QCOMPARE(t->render(&c), QString());
}

void TestTemplate::smartTrim()
{
    const QString text = QStringLiteral("x\n  {% where %}\ny");
    TemplateImpl plain(m_engine.get());
    // The where tag writes the name of its template, so this name is the "t" in the output.
    plain.setObjectName(QStringLiteral("t"));
    plain.setContent(text);
    TemplateImpl trimmed(m_engine.get(), true);
    trimmed.setObjectName(QStringLiteral("t"));
    trimmed.setContent(text);
    Context c;
    QCOMPARE(plain.render(&c), QStringLiteral("x\n  t\ny"));
    // Trimming removes the line break and the two spaces before the tag but keeps the line break
    // after it.
    QCOMPARE(trimmed.render(&c), QStringLiteral("xt\ny"));
}

void TestTemplate::clearsExternalMedia()
{
    Template t = make(QStringLiteral("x"));
    Context c;
    c.addExternalMedia(QStringLiteral("a"), QStringLiteral("b"));
    // The template adds no media itself, yet the entry added before the render is gone afterwards.
    t->render(&c);
    QVERIFY(c.externalMedia().isEmpty());
}

void TestTemplate::missingDefaultLibrary()
{
    Template t = make(QStringLiteral("ok"));
    m_engine->addDefaultLibrary(QStringLiteral("quillet_nosuchlib"));
    // Plain text fails just like a variable, so default libraries are loaded on each compile,
    // whatever the content uses.
    for (const QString &content : {QStringLiteral("x"), QStringLiteral("{{ y }}")}) {
        t->setContent(content);
        QCOMPARE(t->error(), TagSyntaxError);
        QCOMPARE(t->errorString(), QStringLiteral("Plugin library 'quillet_nosuchlib' not found."));
    }
    Context c;
    QCOMPARE(t->render(&c), QStringLiteral("ok"));
}

void TestTemplate::engineGone()
{
    Template t = make(QStringLiteral("before"));
    QCOMPARE(t->engine(), m_engine.get());
    // The template notices the destruction by itself: engine() turns null instead of dangling. The
    // later reset in cleanup() then does nothing.
    m_engine.reset();
    QVERIFY(!t->engine());

    t->setContent(QStringLiteral("after {{ x }}"));
    QCOMPARE(t->error(), TagSyntaxError);
    QCOMPARE(t->errorString(), QStringLiteral("No engine to compile template t"));

    // Rendering needs no engine.
    Context c;
    // These nodes come from the first compile, since the failed one left them alone.
    QCOMPARE(t->render(&c), QStringLiteral("before"));
    QCOMPARE(t->error(), NoError);

    TemplateImpl orphan(nullptr);
    orphan.setContent(QStringLiteral("x"));
    QCOMPARE(orphan.error(), TagSyntaxError);
}

void TestTemplate::filtersEscapeLikeTheRenderStream_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("bracketOutput");
    QTest::addColumn<QString>("htmlOutput");

    // The esc filter marks its result safe. Without that mark the HTML stream would escape it
    // again and give "&amp;lt;b&amp;gt;".
    QTest::newRow("escape filter") << "{{ x|esc }}" << "[lt]b>" << "&lt;b&gt;";
    QTest::newRow("conditional escape, unsafe") << "{{ x|condesc }}" << "[lt]b>" << "&lt;b&gt;";
    // The safe mark set by the first filter makes condesc pass the text through, so both streams
    // give the same output.
    QTest::newRow("conditional escape, safe") << "{{ x|safe|condesc }}" << "<b>" << "<b>";
    QTest::newRow("auto-escape") << "{{ x }}" << "[lt]b>" << "&lt;b&gt;";
    QTest::newRow("escape inside a block body") << "{% block %}{{ x|esc }}{% end %}" << "[lt]b>" << "&lt;b&gt;";
}

void TestTemplate::filtersEscapeLikeTheRenderStream()
{
    QFETCH(QString, content);
    QFETCH(QString, bracketOutput);
    QFETCH(QString, htmlOutput);

    Template t = make(content);
    // A compile error would be replaced by the result of the first render, so it is checked here.
    QCOMPARE(t->errorString(), QString());
    Context c;
    c.insert(QStringLiteral("x"), QStringLiteral("<b>"));

    QString out;
    {
        // The inner scope destroys the text stream, and so flushes it, before the string is read.
        QTextStream ts(&out);
        BracketStream stream(&ts);
        t->render(&stream, &c);
    }
    QCOMPARE(out, bracketOutput);
    // The same template and context now render through the default HTML stream, so nothing of the
    // bracket stream may stay behind in them.
    QCOMPARE(t->render(&c), htmlOutput);
}

QTEST_GUILESS_MAIN(TestTemplate)
#include "tst_template.moc"
