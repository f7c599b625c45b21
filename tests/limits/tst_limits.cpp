// Hostile sizes: deep nesting, floods of tag openers, a huge line, a deep JSON context and absurd filter widths.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/outputstream.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtTest/QtTest>

using namespace Quillet;

namespace
{

// The deepest nesting of block tags one template may have.
constexpr int maxDepth = 256;
// The longest include or extends chain below the template rendered.
constexpr int maxChain = 64;

// Swallows what is written and keeps its size and its last characters, so that huge output costs no memory.
class CountingDevice : public QIODevice
{
public:
    // QIODevice refuses writes while it is closed, so the device opens itself and a text stream
    // can be put on it at once.
    CountingDevice() { open(QIODevice::WriteOnly); }
    qint64 written = 0;
    QByteArray tail;

protected:
    // The device is write-only; -1 tells a reader that there is nothing to read.
    qint64 readData(char *, qint64) override { return -1; }
    // Reports the whole block as written, so a caller has no remainder to send again. The block is
    // copied for a moment to build the tail, so memory follows the size of one write and not the
    // total.
    qint64 writeData(const char *data, qint64 len) override
    {
        written += len;
        // Appending before cutting keeps the tail right however the output is split: 16 kept bytes
        // and a new piece of 3 make 19, of which the last 16 stay.
        tail = (tail + QByteArray(data, qsizetype(len))).right(16);
        return len;
    }
};

// Templates served by name, for include chains.
class ChainLoader : public AbstractTemplateLoader
{
public:
    void add(const QString &name, const QString &text)
    {
        // A name has to go into both stores: loadByName() reads the memory loader,
        // canLoadTemplate() the set of names. With one of them left out, a template would be
        // announced but not loaded, or the other way round.
        m_memory.setTemplate(name, text);
        m_names.insert(name);
    }
    Template loadByName(const QString &name, const Engine *engine) const override
    {
        return m_memory.loadByName(name, engine);
    }
    std::pair<QString, QString> getMediaUri(const QString &) const override { return {}; }
    // Answers from the set, so asking compiles nothing.
    bool canLoadTemplate(const QString &name) const override { return m_names.contains(name); }

private:
    InMemoryTemplateLoader m_memory;
    QSet<QString> m_names;
};

// The variables of every render done inside this process. The list has a single element on purpose
// of the deep loops: 256 nested loops then run their leaf once, where two elements would run it
// 2^256 times. The value of "name" holds markup, so the expected texts also show whether escaping
// took place.
QVariantHash values()
{
    return {{QStringLiteral("yes"), true}, {QStringLiteral("one"), QVariantList{1}}, {QStringLiteral("n"), 7},
            {QStringLiteral("name"), QStringLiteral("<n>")}};
}

// @p depth levels of a tag around @p leaf; %1 in @p open is the level.
QString nested(int depth, const QString &open, const QString &close, const QString &leaf)
{
    QString text;
    // The level number gives each tag its own text: depth 2 with "{% block b%1 %}" opens b0 and
    // then b1. The check for %1 is needed because arg() on a text without a place marker prints a
    // warning, here once per level.
    for (int i = 0; i < depth; ++i)
        text += open.contains(QLatin1String("%1")) ? open.arg(i) : open;
    text += leaf;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// The exit code tells three cases apart: -1 if the tool did not start or finish in time, -2 if it
// crashed, otherwise what the tool returned.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the renderer as a process of its own, so that a stack overflow in it ends the child and is
// reported as -2 instead of taking this test down.
Run renderTool(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(QUILLET_RENDER_BIN), arguments);
    Run r;
    // The child gets five minutes to finish. While waiting, QProcess collects its output, so a
    // child that prints a lot does not stall on a full pipe.
    if (!p.waitForStarted() || !p.waitForFinished(300000)) {
        p.kill();
        // Waiting after the kill reaps the child before the QProcess object is destroyed.
        p.waitForFinished();
        return r;
    }
    // exitCode() means something only after a normal exit.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// QtTest calls initTestCase() once, then runs each test function for every row that its _data
// function adds. The engine and the loader are therefore shared by all rows, and a test that
// changes a setting on the engine has to put it back.
class TestLimits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void nestingBound_data();
    void nestingBound();
    void renderDepthAcrossTemplates_data();
    void renderDepthAcrossTemplates();
    void floods_data();
    void floods();
    void hugeTagArguments_data();
    void hugeTagArguments();
    void hundredMegabyteLine();
    void deepJsonContext_data();
    void deepJsonContext();
    void absurdFilterArguments_data();
    void absurdFilterArguments();

private:
    QString render(const Template &t);

    QScopedPointer<Engine> m_engine;
    // Owned together with the engine; kept here so that a test can add templates after the loader
    // was handed over.
    QSharedPointer<ChainLoader> m_loader;
};

void TestLimits::initTestCase()
{
    // The refused inputs log their errors; the tests read the error state.
    QLoggingCategory::setFilterRules(QStringLiteral("orbit.quillet*=false"));
    m_engine.reset(new Engine);
    // The templates here carry no tag that loads a library, so what they need beyond the engine's
    // own set has to be configured on the engine.
    m_engine->addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    m_engine->addDefaultLibrary(QStringLiteral("quillet_i18ntags"));
    m_loader = QSharedPointer<ChainLoader>::create();
    m_engine->addTemplateLoader(m_loader);
}

// Each call builds a new context, so nothing one template sets reaches the next render. Errors met
// while rendering are kept on the template, which is why callers look at t->error() afterwards.
QString TestLimits::render(const Template &t)
{
    Context c(values());
    return t->render(&c);
}

void TestLimits::nestingBound_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *name, const char *open, const char *close, const char *leaf, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(open) << QString::fromUtf8(close) << QString::fromUtf8(leaf)
                            << QString::fromUtf8(expected);
    };
    // Each tag renders its body through its own frames, so each is checked at the deepest allowed level.
    row("if", "{% if yes %}", "{% endif %}", "{{ name }}", "&lt;n&gt;");
    // The condition is false, so each level sits in the else branch of the one around it.
    row("if else", "{% if not yes %}{% else %}", "{% endif %}", "{{ name }}", "&lt;n&gt;");
    // The leaf prints the element, 1, and the counter of the loop one level up, also 1, which
    // makes "11".
    row("for", "{% for x in one %}", "{% endfor %}", "{{ x }}{{ forloop.parentloop.counter }}", "11");
    row("with", "{% with v=n %}", "{% endwith %}", "{{ v }}", "7");
    // The escaped text is lower case already, so passing it through the filter at each level
    // leaves it unchanged.
    row("filter", "{% filter lower %}", "{% endfilter %}", "{{ name }}", "&lt;n&gt;");
    row("spaceless", "{% spaceless %}", "{% endspaceless %}", "<b> </b>", "<b></b>");
    row("autoescape", "{% autoescape off %}", "{% endautoescape %}", "{{ name }}", "<n>");
    row("ifequal", "{% ifequal n 7 %}", "{% endifequal %}", "x", "x");
    row("ifchanged", "{% ifchanged %}", "{% endifchanged %}", "x", "x");
    // A range of 1 yields the single value 0, so the leaf is rendered once however deep the loops
    // go.
    row("range", "{% range 1 as i %}", "{% endrange %}", "{{ i }}", "0");
    // The names run from b0 to b255 in the template that is accepted and to b256 in the one that
    // is refused.
    row("block", "{% block b%1 %}", "{% endblock %}", "x", "x");
    row("with_locale", "{% with_locale \"de_DE\" %}", "{% endwith_locale %}", "x", "x");
}

void TestLimits::nestingBound()
{
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(QString, leaf);
    QFETCH(QString, expected);
    {
        // Compiled, rendered and destroyed at the deepest level, which must all fit the stack (also under ASan).
        const Template t = m_engine->newTemplate(nested(maxDepth, open, close, leaf), QStringLiteral("deep"));
        // Comparing the text instead of the code puts the engine's message into the failure
        // report.
        QCOMPARE(t->errorString(), QString());
        QCOMPARE(render(t), expected);
        // Checked again because rendering can set an error that compiling did not.
        QCOMPARE(t->error(), NoError);
    }
    // One level more, 257, must be refused while compiling, before anything is rendered.
    const Template t = m_engine->newTemplate(nested(maxDepth + 1, open, close, leaf), QStringLiteral("deep"));
    QCOMPARE(t->error(), TagSyntaxError);
    // The 256 in the text is maxDepth written out and has to change with it. Only the start and
    // the end of the message are compared, which leaves the line number between them open.
    QVERIFY2(t->errorString().startsWith(QStringLiteral("Tags nested more than 256 levels deep, line ")),
             qPrintable(t->errorString()));
    QVERIFY(t->errorString().endsWith(QStringLiteral(", deep")));
}

void TestLimits::renderDepthAcrossTemplates_data()
{
    QTest::addColumn<int>("templates");
    QTest::addColumn<QString>("expected");
    // Templates nested as deep as one may be, each including the next inside its innermost tag. Four of them
    // reach the render bound exactly, the last one compiled at the bottom of the stack of the ones above it.
    QTest::newRow("deepest render") << 4 << QStringLiteral("end");
    // Four templates hold 4 * 255 = 1020 if tags and five hold 1275, so the bound of 1024 lies
    // between these two rows. An empty expected text marks a render that must be refused.
    QTest::newRow("one template more") << 5 << QString();
    // What the per-template and the chain limits alone would allow: some 16,000 levels.
    QTest::newRow("longest chain of deepest templates") << maxChain + 1 << QString();
}

void TestLimits::renderDepthAcrossTemplates()
{
    QFETCH(int, templates);
    QFETCH(QString, expected);
    // The loader keeps its templates from row to row. The count in the prefix keeps the rows
    // apart: the first one uses d4-0 to d4-3, the next d5-0 to d5-4.
    const QString prefix = QStringLiteral("d%1-").arg(templates);
    for (int i = 0; i < templates; ++i) {
        // Each template but the last includes its successor: with four templates, d4-0 includes
        // d4-1 and d4-3 holds the text "end".
        const QString leaf = i + 1 < templates ? QStringLiteral("{% include \"%1%2\" %}").arg(prefix).arg(i + 1)
                                               : QStringLiteral("end");
        m_loader->add(prefix + QString::number(i),
                      nested(maxDepth - 1, QStringLiteral("{% if yes %}"), QStringLiteral("{% endif %}"), leaf));
    }
    const Template t = m_engine->loadByName(prefix + QLatin1Char('0'));
    // The bound applies while rendering, so loading the first template has to succeed in every
    // row, also in those refused below.
    QCOMPARE(t->error(), NoError);
    QCOMPARE(render(t), expected);
    // A refused render gives no partial output, and the error appears on the outermost template
    // although the bound is reached in one included far below.
    if (expected.isEmpty()) {
        QCOMPARE(t->error(), TagSyntaxError);
        QCOMPARE(t->errorString(), QStringLiteral("Templates nested more than 1024 levels deep while rendering"));
    } else {
        QCOMPARE(t->error(), NoError);
    }
}

void TestLimits::floods_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    // With a million repetitions the texts run from 2 million characters for "{{" to 18 million
    // for the for tag.
    const int million = 1000000;
    QTest::newRow("if openers") << QStringLiteral("{% if yes %}").repeated(million) << int(TagSyntaxError)
                                << QStringLiteral("Tags nested more than 256 levels deep");
    QTest::newRow("for openers") << QStringLiteral("{% for x in one %}").repeated(million) << int(TagSyntaxError)
                                 << QStringLiteral("Tags nested more than 256 levels deep");
    // What follows a comment opener is skipped and not compiled, so these tags do not nest; the
    // missing end tag is what gets reported.
    QTest::newRow("comment openers") << QStringLiteral("{% comment %}").repeated(million) << int(UnclosedBlockTagError)
                                     << QStringLiteral("No closing tag found for endcomment");
    // Unclosed openers are text; nothing in them is a tag.
    QTest::newRow("variable openers") << QStringLiteral("{{").repeated(million) << int(NoError) << QString();
    QTest::newRow("spaced variable openers") << QStringLiteral("{{ ").repeated(million) << int(NoError) << QString();
    QTest::newRow("block openers") << QStringLiteral("{%").repeated(million) << int(NoError) << QString();
    QTest::newRow("comment tag openers") << QStringLiteral("{#").repeated(million) << int(NoError) << QString();
    QTest::newRow("closers") << QStringLiteral("}}%}#}").repeated(million) << int(NoError) << QString();
}

void TestLimits::floods()
{
    QFETCH(QString, text);
    QFETCH(int, error);
    QFETCH(QString, message);
    // Smart trimming changes how the text is split into tags, so the flood goes through both
    // settings.
    for (bool smartTrim : {false, true}) {
        m_engine->setSmartTrimEnabled(smartTrim);
        const Template t = m_engine->newTemplate(text, QStringLiteral("flood"));
        QCOMPARE(int(t->error()), error);
        // The rows without an error have an empty message, and every text starts with an empty
        // one, so this check holds for them too.
        QVERIFY2(t->errorString().startsWith(message), qPrintable(t->errorString().left(200)));
        // Text that compiled has to come back character for character, with either setting.
        if (error == NoError)
            QCOMPARE(render(t), text);
    }
    // The engine outlives this test; the tests after it expect trimming to be off.
    m_engine->setSmartTrimEnabled(false);
}

void TestLimits::hugeTagArguments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Quoted tag arguments are split by a regular expression; long ones once exhausted its stack and failed.
    const int size = 1000000;
    const QString plain(size, QLatin1Char('y'));
    // Half a million escaped quotes: the value holds one quote for each.
    const QString escapedSingle = QStringLiteral("\\'").repeated(size / 2);
    const QString escapedDouble = QStringLiteral("\\\"").repeated(size / 2);
    // Only %1 is a place marker for arg(). The percent signs of the tag delimiters are not
    // followed by a digit and stay as they are.
    QTest::newRow("plain string") << QStringLiteral("{% with v=\"%1\" %}{{ v|length }}{% endwith %}").arg(plain)
                                  << QString::number(size);
    // The argument is a million characters long in the template, but each pair of backslash and
    // quote gives one character, so the length is 500,000.
    QTest::newRow("escaped quotes") << QStringLiteral("{% with v='%1' %}{{ v|length }}{% endwith %}").arg(escapedSingle)
                                    << QString::number(size / 2);
    // "empty" is not among the variables of values(), so each of the 166,666 arguments is skipped
    // and the quoted one at the end is printed.
    QTest::newRow("many arguments") << QStringLiteral("{% firstof %1\"last\" %}").arg(QStringLiteral("empty ").repeated(size / 6))
                                    << QStringLiteral("last");
    QTest::newRow("variable literal") << QStringLiteral("{{ \"%1\"|length }}").arg(plain) << QString::number(size);
    QTest::newRow("variable literal of escapes") << QStringLiteral("{{ \"%1\"|length }}").arg(escapedDouble)
                                                 << QString::number(size / 2);
}

void TestLimits::hugeTagArguments()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const Template t = m_engine->newTemplate(text, QStringLiteral("arguments"));
    // Cut, since a message that quotes the argument could be a million characters long.
    QCOMPARE(t->errorString().left(200), QString());
    QCOMPARE(render(t), expected);
}

void TestLimits::hundredMegabyteLine()
{
    // One line of 100 MB: 200 MB as QString, held by the template and never copied into the output.
    const qsizetype size = 100 * 1000 * 1000;
    QString text(size, QLatin1Char('a'));
    text += QStringLiteral("{{ name }}");
    const Template t = m_engine->newTemplate(text, QStringLiteral("line"));
    // Gives up this function's hold on the 200 MB before rendering starts.
    text.clear();
    QCOMPARE(t->error(), NoError);
    CountingDevice device;
    {
        // The text stream buffers and writes the rest in its destructor, so the device has the
        // full count only after this block. It also has to go before the device it writes to,
        // which is declared outside.
        QTextStream textStream(&device);
        OutputStream stream(&textStream);
        Context c(values());
        t->render(&stream, &c);
    }
    QCOMPARE(t->error(), NoError);
    // The 9 is the length of "&lt;n&gt;", the escaped value of "name".
    QCOMPARE(device.written, qint64(size) + 9);
    // Seven letters of the line and the nine characters of the escaped name fill the 16 bytes the
    // device keeps.
    QCOMPARE(device.tail, QByteArray("aaaaaaa&lt;n&gt;"));
}

void TestLimits::deepJsonContext_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    // The JSON reader refuses documents nested deeper than 1024; a list at 1023 is the deepest value a context gets.
    QTest::newRow("1,022 deep lists") << 1022 << 0 << QStringLiteral("1|1|1|1|in");
    // The object around the lists counts as a level: 1,022 lists reach level 1,023 and are read,
    // while 10,000 are refused and the tool exits with 3.
    QTest::newRow("10,000 deep lists") << 10000 << 3 << QString();
}

void TestLimits::deepJsonContext()
{
    QFETCH(int, depth);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString json = dir.filePath(QStringLiteral("deep.json"));
    QFile f(json);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A depth of 2 writes {"a": [[1]]}.
    f.write("{\"a\": " + QByteArray(depth, '[') + "1" + QByteArray(depth, ']') + "}");
    // Closing writes out the buffer, so the tool finds the complete file.
    f.close();
    // Walks, prints and compares the whole depth.
    const QString text = QStringLiteral("{{ a|length }}|{{ a|unordered_list|length|yesno:\"1,0\" }}|"
                                        "{{ a|stringformat:\"%s\"|length|yesno:\"1,0\" }}|"
                                        "{% for x in a %}{{ x|length }}{% endfor %}{% if a == a %}|{% endif %}"
                                        "{% if a in a %}x{% else %}in{% endif %}{% debug %}");
    // For the accepted depth the output starts "1|1|1|1|in". The outer list has one element; the
    // next two filters give some text, which yesno turns into 1; the loop prints the length of the
    // one inner list; the equality adds the bar; and a list does not contain itself, which gives
    // "in".
    const Run r = renderTool({QStringLiteral("-c"), json, QStringLiteral("-e"), text});
    QCOMPARE(r.exitCode, exitCode);
    if (exitCode == 0) {
        // Only the start is compared, because the debug tag prints more after it.
        QVERIFY2(r.out.startsWith(output), qPrintable(r.out.left(200)));
        QCOMPARE(r.err, QString());
    } else {
        QVERIFY2(r.err.contains(QStringLiteral("invalid JSON")) && r.err.contains(QStringLiteral("deeply nested")),
                 qPrintable(r.err));
    }
}

void TestLimits::absurdFilterArguments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Widths past 10,000 give the input back rather than allocating what they ask for.
    QTest::newRow("center") << QStringLiteral("{{ n|center:2000000000 }}") << QStringLiteral("7");
    // This width does not fit 32 bits and is passed as a string.
    QTest::newRow("ljust") << QStringLiteral("{{ n|ljust:\"999999999999\" }}") << QStringLiteral("7");
    QTest::newRow("rjust") << QStringLiteral("{{ n|rjust:10001 }}") << QStringLiteral("7");
    // Together with the row before, this marks the border: 10,000 is still padded, 10,001 gives
    // the input back.
    QTest::newRow("rjust at the limit") << QStringLiteral("{{ n|rjust:10000|length }}") << QStringLiteral("10000");
    QTest::newRow("wordwrap") << QStringLiteral("{{ n|wordwrap:2147483647 }}") << QStringLiteral("7");
    QTest::newRow("floatformat") << QStringLiteral("{{ n|floatformat:1000000000 }}") << QStringLiteral("7");
    QTest::newRow("stringformat width") << QStringLiteral("{{ n|stringformat:\"%999999999d\" }}") << QStringLiteral("7");
    QTest::newRow("stringformat precision") << QStringLiteral("{{ n|stringformat:\"%.999999999f\" }}")
                                            << QStringLiteral("7");
    // Each filter meets a text that is already 10,000 wide, so the widths do not add up.
    QTest::newRow("chained padding stays bounded")
        << QStringLiteral("{{ n|rjust:10000|ljust:10000|center:10000|length }}") << QStringLiteral("10000");
    QTest::newRow("truncatechars") << QStringLiteral("{{ name|truncatechars:2147483647 }}") << QStringLiteral("&lt;n&gt;");
    // A digit position beyond the number's single digit gives 0.
    QTest::newRow("get_digit") << QStringLiteral("{{ n|get_digit:2147483647 }}") << QStringLiteral("0");
    // The bounds and the step are the extremes of a 64-bit integer, where adding the step to a
    // position would overflow. The first element is taken and the step leads past the end.
    QTest::newRow("slice") << QStringLiteral("{{ one|slice:\"-9223372036854775808:9223372036854775807:9223372036854775807\" }}")
                           << QStringLiteral("[1]");
}

void TestLimits::absurdFilterArguments()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const Template t = m_engine->newTemplate(text, QStringLiteral("filters"));
    // The arguments are legal syntax, so compiling must succeed; how they are bounded shows in the
    // rendered text.
    QCOMPARE(t->errorString(), QString());
    QCOMPARE(render(t), expected);
}

// Runs on a QCoreApplication, so no display is needed. The class is defined in this source file,
// so its moc file has to be included after it.
QTEST_GUILESS_MAIN(TestLimits)

#include "tst_limits.moc"
