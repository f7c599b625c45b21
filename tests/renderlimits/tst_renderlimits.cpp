// Render limits: what each budget lets through, where it stops and what it reports, hostile templates, script
// deadlines, threads, and memory running out.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/renderlimits.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <thread>
#include <vector>

using namespace Quillet;
using namespace std::chrono_literals;

namespace
{

// -1 leaves a budget without a limit, while 0 is a real limit that lets nothing through. The time
// limit is not covered here; tests that need one call setTimeout() themselves.
RenderLimits limitsOf(qint64 maxOutput, qint64 maxIterations, qint64 maxNodes)
{
    RenderLimits limits;
    limits.setMaxOutput(maxOutput);
    limits.setMaxLoopIterations(maxIterations);
    limits.setMaxNodes(maxNodes);
    return limits;
}

// x is 3 characters long but 9 once escaped as "&lt;b&gt;", which several expected outputs and
// limits count on. v is the 2-character seed that doublings() grows.
QVariantHash values()
{
    QVariantList longList;
    for (int i = 0; i < 1000; ++i)
        longList.append(i);
    return {{QStringLiteral("items"), QVariantList{1, 2, 3}}, {QStringLiteral("x"), QStringLiteral("<b>")},
            {QStringLiteral("v"), QStringLiteral("ab")}, {QStringLiteral("long"), longList}};
}

// 26 steps that each double v.
QString doublings()
{
    // From the 2 characters of v in values(), 26 doublings would make 134217728. With a limit of
    // 1000000, 18 doublings still fit at 524288 and the 19th, at 1048576, does not. Printing just
    // the length keeps the output tiny, so the stop has to come from the text being built.
    return QStringLiteral("{% with v=v|add:v %}").repeated(26) + QStringLiteral("{{ v|length }}")
        + QStringLiteral("{% endwith %}").repeated(26);
}

// bomb0 includes bomb1 twice, and so on down 41 templates: 2^40 renders of the last one.
void addIncludeBomb(InMemoryTemplateLoader *loader)
{
    for (int i = 0; i < 40; ++i)
        loader->setTemplate(QStringLiteral("bomb%1").arg(i),
                            QStringLiteral("{% include \"bomb%1\" %}\n{% include \"bomb%1\" %}").arg(i + 1));
    loader->setTemplate(QStringLiteral("bomb40"), QStringLiteral("0123456789012345678901234567890123456789"));
}

} // namespace

// Tests that only set limits on a Context share one engine. A test gets an engine of its own when
// it sets default limits, loads a script or renders from several threads, so nothing of that
// reaches the other tests.
class TestRenderLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void limits_data();
    void limits();
    void limitsOffChangeNothing();
    void engineDefault();
    void hostileTemplates_data();
    void hostileTemplates();
    void scriptDeadline_data();
    void scriptDeadline();
    void threads();
    void outOfMemory_data();
    void outOfMemory();

private:
    QScopedPointer<Engine> m_engine;
    QSharedPointer<InMemoryTemplateLoader> m_loader;
};

void TestRenderLimits::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("orbit.quillet*=false"));
    m_engine.reset(new Engine);
    m_engine->addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    m_loader = QSharedPointer<InMemoryTemplateLoader>::create();
    m_loader->setTemplate(QStringLiteral("inc"), QStringLiteral("{% for i in items %}{{ i }}{% endfor %}"));
    addIncludeBomb(m_loader.data());
    m_engine->addTemplateLoader(m_loader);
}

void TestRenderLimits::limits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("maxOutput");
    QTest::addColumn<qint64>("maxIterations");
    QTest::addColumn<qint64>("maxNodes");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");

    const auto stopped = [](const char *what, int line, const char *name = "t") {
        return QStringLiteral("Render stopped: %1 reached, line %2, %3").arg(QLatin1String(what)).arg(line).arg(QLatin1String(name));
    };

    // Using up a budget exactly is no error; the render stops at the first character, iteration or
    // node beyond it. The reached and exceeded rows check this in pairs.
    QTest::newRow("output reached") << QStringLiteral("abcdef") << 6LL << -1LL << -1LL << QStringLiteral("abcdef") << QString();
    QTest::newRow("output exceeded") << QStringLiteral("abcdef") << 5LL << -1LL << -1LL << QStringLiteral("abcde")
                                     << stopped("output limit of 5 characters", 0);
    // The last character takes two UTF-16 units, making 4 in total. Cutting at 3 would leave half
    // a surrogate pair, so the output ends at 2, below the limit.
    QTest::newRow("a character outside the BMP is not cut in half")
        << QStringLiteral("ab\U0001F600") << 3LL << -1LL << -1LL << QStringLiteral("ab")
        << stopped("output limit of 3 characters", 0);
    QTest::newRow("no output at all") << QStringLiteral("a") << 0LL << -1LL << -1LL << QString()
                                      << stopped("output limit of 0 characters", 0);
    // The limit counts escaped text: 4 characters up to the second newline, then 2 of "&lt;b&gt;",
    // which may be cut inside an entity.
    QTest::newRow("escaped text cut at the limit, on its line")
        << QStringLiteral("a\nb\n{{ x }}") << 6LL << -1LL << -1LL << QStringLiteral("a\nb\n&l")
        << stopped("output limit of 6 characters", 2);
    QTest::newRow("iterations reached") << QStringLiteral("{% for i in items %}{{ i }}{% endfor %}") << -1LL << 3LL << -1LL
                                        << QStringLiteral("123") << QString();
    QTest::newRow("iterations exceeded") << QStringLiteral("{% for i in items %}{{ i }}{% endfor %}") << -1LL << 2LL << -1LL
                                         << QStringLiteral("12") << stopped("loop iteration limit of 2 iterations", 0);
    QTest::newRow("loops counted together, at the inner loop")
        << QStringLiteral("{% for i in items %}\n{% for j in items %}x{% endfor %}{% endfor %}") << -1LL << 11LL << -1LL
        << QStringLiteral("\nxxx\nxxx\nxx") << stopped("loop iteration limit of 11 iterations", 1);
    QTest::newRow("range") << QStringLiteral("{% range 5 as i %}{{ i }}{% endrange %}") << -1LL << 3LL << -1LL
                           << QStringLiteral("012") << stopped("loop iteration limit of 3 iterations", 0);
    // The output is empty although 4 words would fit, so the words are charged before any is
    // written.
    QTest::newRow("lorem counts its words") << QStringLiteral("{% lorem 5 w %}") << -1LL << 4LL << -1LL << QString()
                                            << stopped("loop iteration limit of 4 iterations", 0);
    QTest::newRow("nodes reached") << QStringLiteral("a{{ x }}b") << -1LL << -1LL << 3LL << QStringLiteral("a&lt;b&gt;b") << QString();
    QTest::newRow("nodes exceeded") << QStringLiteral("a{{ x }}b") << -1LL << -1LL << 2LL << QStringLiteral("a&lt;b&gt;")
                                    << stopped("node limit of 2 rendered nodes", 0);
    // Each of the first passes writes 10 characters, so the third goes past 20 inside the buffer.
    // The output stays empty, as the unfinished body is not passed on.
    QTest::newRow("a buffered body is bounded too")
        << QStringLiteral("{% spaceless %}{% for i in long %}<p> {{ i }} </p>{% endfor %}{% endspaceless %}") << 20LL << -1LL
        << -1LL << QString() << stopped("output limit of 20 characters", 0);
    // A filter's result that is too long is dropped whole, not cut: the "ab" already written is
    // all that remains, though 48 more characters would fit.
    QTest::newRow("padding wider than the output") << QStringLiteral("ab{{ x|center:100 }}") << 50LL << -1LL << -1LL
                                                   << QStringLiteral("ab") << stopped("output limit of 50 characters", 0);
    QTest::newRow("stringformat width") << QStringLiteral("{{ x|stringformat:\"%60s\" }}") << 50LL << -1LL << -1LL << QString()
                                        << stopped("output limit of 50 characters", 0);
    QTest::newRow("join of a long list") << QStringLiteral("{{ long|join:\", \" }}") << 100LL << -1LL << -1LL << QString()
                                         << stopped("output limit of 100 characters", 0);
    // The text joined so far is checked before each piece: a joined text only measured stays within a small limit.
    QTest::newRow("join measured only") << QStringLiteral("{{ items|join:\",\"|length }}") << 4LL << -1LL << -1LL
                                        << QStringLiteral("5") << QString();
    QTest::newRow("doubling text") << doublings() << 1000000LL << -1LL << -1LL << QString()
                                   << stopped("output limit of 1000000 characters", 0);
    QTest::newRow("include spends from the same budget, named at its own line")
        << QStringLiteral("a{% include \"inc\" %}") << -1LL << 2LL << -1LL << QStringLiteral("a12")
        << stopped("loop iteration limit of 2 iterations", 0, "inc");
    // The word only cuts the include off from the outer variables, so items is handed over by
    // name. The budget still has to be the caller's.
    QTest::newRow("include with only too") << QStringLiteral("a{% include \"inc\" with items=items only %}") << -1LL << 2LL
                                           << -1LL << QStringLiteral("a12") << stopped("loop iteration limit of 2 iterations", 0, "inc");
}

void TestRenderLimits::limits()
{
    QFETCH(QString, text);
    QFETCH(qint64, maxOutput);
    QFETCH(qint64, maxIterations);
    QFETCH(qint64, maxNodes);
    QFETCH(QString, output);
    QFETCH(QString, error);

    const Template t = m_engine->newTemplate(text, QStringLiteral("t"));
    QCOMPARE(t->errorString(), QString());
    Context c(values());
    c.setRenderLimits(limitsOf(maxOutput, maxIterations, maxNodes));
    QCOMPARE(t->render(&c), output);
    QCOMPARE(t->errorString(), error);
    QCOMPARE(t->error(), error.isEmpty() ? NoError : RenderLimitError);

    // Nothing is left over for the next render: the same context renders as far again.
    QCOMPARE(t->render(&c), output);
    QCOMPARE(t->errorString(), error);
}

void TestRenderLimits::limitsOffChangeNothing()
{
    // Real data through every kind of write: escaped and safe text, numbers, loops, include, buffered bodies.
    const QVariant data = QJsonDocument::fromJson(R"({"title": "Tea & <cake>", "items": [{"name": "GREEN <tea>", "n": 3},
        {"name": "oolong", "n": -12}], "html": "<i>ok</i>"})").toVariant();
    const Template t = m_engine->newTemplate(
        QStringLiteral("<h1>{{ title }}</h1>{% for item in items %}{{ forloop.counter }}. {{ item.name|lower|capfirst }} "
                       "{{ item.n }}{{ item.n|stringformat:\"%5d\" }}{% endfor %}{{ html|safe }}{% spaceless %}<p> "
                       "{{ title|center:30 }} </p>{% endspaceless %}{% include \"inc\" %}{{ items|join:\", \" }}"
                       "{{ obj.objectName }}{{ obj.size }}"),
        QStringLiteral("page"));
    QCOMPARE(t->errorString(), QString());
    QVariantHash hash;
    const QVariantMap map = data.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        hash.insert(it.key(), it.value());
    QObject object;
    object.setObjectName(QStringLiteral("<owner>"));
    object.setProperty("size", 42);
    // The hash keeps a plain pointer, so object has to live until both renders are done. One
    // property read in the template is declared by QObject; the other, size, is added at run time.
    hash.insert(QStringLiteral("obj"), QVariant::fromValue(&object));

    Context plain(hash);
    // The render without limits supplies the text to compare with. The two checks below make sure
    // it holds real content, so that two equally empty results cannot pass.
    const QString expected = t->render(&plain);
    QVERIFY(expected.contains(QLatin1String("Tea &amp; &lt;cake&gt;")));
    QVERIFY(expected.endsWith(QLatin1String("&lt;owner&gt;42")));

    Context limited(hash);
    // The output budget is the exact length of the expected text, so counting a written character
    // twice against it would stop the render. The other budgets are loose.
    RenderLimits generous = limitsOf(expected.size(), 1000, 1000);
    generous.setTimeout(60s);
    limited.setRenderLimits(generous);
    QCOMPARE(t->render(&limited), expected);
    QCOMPARE(t->error(), NoError);
}

void TestRenderLimits::engineDefault()
{
    // An engine of its own, as the default set here would otherwise cut the output of tests that
    // set no limits.
    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    QVERIFY(engine.renderLimits().isNull());
    engine.setRenderLimits(limitsOf(3, -1, -1));
    const Template t = engine.newTemplate(QStringLiteral("abcdef"), QStringLiteral("t"));

    // A context without limits of its own takes the engine's 3; the next one sets 4 and gets 4, so
    // the two are not combined to the smaller value.
    Context byEngine;
    QCOMPARE(t->render(&byEngine), QStringLiteral("abc"));
    QCOMPARE(t->error(), RenderLimitError);

    Context own;
    own.setRenderLimits(limitsOf(4, -1, -1));
    QCOMPARE(t->render(&own), QStringLiteral("abcd"));

    // Limits set to none win over the engine's default, and are copied with the context.
    Context unlimited;
    unlimited.setRenderLimits(RenderLimits());
    const Context copy(unlimited);
    // hasRenderLimits() tells limits set to none from limits not set; if the copy lost that, the
    // engine's 3 would apply again.
    QVERIFY(copy.hasRenderLimits());
    Context copied(copy);
    QCOMPARE(t->render(&copied), QStringLiteral("abcdef"));
    QCOMPARE(t->error(), NoError);
}

void TestRenderLimits::hostileTemplates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<RenderLimits>("limits");
    QTest::addColumn<QString>("error");
    // The exact length expected, or -1 where the stop comes somewhere inside the include bomb.
    // Those rows also leave line and template out of the error, and hostileTemplates() matches
    // them by pattern.
    QTest::addColumn<qint64>("outputSize");

    RenderLimits output = limitsOf(1000000, -1, -1);
    // Without a limit this is 1000 x 1000 x 1000 passes of 100 characters, 10^11 in all. The first
    // 10000 passes fill the output to the last character allowed.
    QTest::newRow("three nested ranges around 100 characters")
        << QStringLiteral("{% range 1000 as a %}{% range 1000 as b %}{% range 1000 as c %}%1{% endrange %}{% endrange %}"
                          "{% endrange %}")
               .arg(QString(100, u'x'))
        << output << QStringLiteral("Render stopped: output limit of 1000000 characters reached, line 0, hostile") << 1000000LL;
    QTest::newRow("26 doublings") << doublings() << output
                                  << QStringLiteral("Render stopped: output limit of 1000000 characters reached, line 0, hostile")
                                  << 0LL;
    QTest::newRow("include bomb, nodes") << QStringLiteral("{% include \"bomb0\" %}") << limitsOf(-1, -1, 100000)
                                         << QStringLiteral("Render stopped: node limit of 100000 rendered nodes reached") << -1LL;
    RenderLimits time;
    time.setTimeout(300ms);
    QTest::newRow("include bomb, time") << QStringLiteral("{% include \"bomb0\" %}") << time
                                        << QStringLiteral("Render stopped: time limit of 300 ms reached") << -1LL;
    // The loops write nothing and would run 100^6 times, which an output limit would never notice;
    // counting iterations is what stops them.
    QTest::newRow("six nested loops over 100 items")
        << QStringLiteral("{% for a in h %}{% for b in h %}{% for c in h %}{% for d in h %}{% for e in h %}{% for f in h %}"
                          "{% endfor %}{% endfor %}{% endfor %}{% endfor %}{% endfor %}{% endfor %}")
        << limitsOf(-1, 1000000, -1) << QStringLiteral("Render stopped: loop iteration limit of 1000000 iterations reached, line 0, hostile")
        << 0LL;
}

void TestRenderLimits::hostileTemplates()
{
    QFETCH(QString, text);
    QFETCH(RenderLimits, limits);
    QFETCH(QString, error);
    QFETCH(qint64, outputSize);

    const Template t = m_engine->newTemplate(text, QStringLiteral("hostile"));
    QCOMPARE(t->errorString(), QString());
    QVariantHash hash = values();
    QVariantList hundred;
    for (int i = 0; i < 100; ++i)
        hundred.append(i);
    hash.insert(QStringLiteral("h"), hundred);
    Context c(hash);
    c.setRenderLimits(limits);
    QElapsedTimer timer;
    timer.start();
    const QString output = t->render(&c);
    // A bound on a hang, far above what each stop takes.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(t->error(), RenderLimitError);
    QVERIFY2(t->errorString().startsWith(error), qPrintable(t->errorString()));
    if (outputSize >= 0)
        QCOMPARE(output.size(), outputSize);
    // The bomb is stopped in one of its templates, at one of its two lines.
    if (outputSize < 0)
        QVERIFY2(QRegularExpression(QStringLiteral(", line [01], bomb\\d+$")).match(t->errorString()).hasMatch(),
                 qPrintable(t->errorString()));
}

void TestRenderLimits::scriptDeadline_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("output");

    QTest::newRow("filter") << QStringLiteral("{% load spin %}a\n{{ x|spin }}b")
                            << QStringLiteral("Render stopped: time limit of 300 ms reached, line 1, t") << QStringLiteral("a\n");
    QTest::newRow("tag") << QStringLiteral("{% load spin %}a{% spin %}b")
                         << QStringLiteral("Render stopped: time limit of 300 ms reached, line 0, t") << QStringLiteral("a");
    // The script catches the error of its inner call and tries to go on.
    QTest::newRow("tag catching its body's stop") << QStringLiteral("{% load spin %}a{% stubborn %}{{ x|spin }}{% endstubborn %}b")
                                                   << QStringLiteral("Render stopped: time limit of 300 ms reached")
                                                   << QStringLiteral("a");
}

void TestRenderLimits::scriptDeadline()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, output);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("orbit6/quillet")));
    QFile script(dir.filePath(QStringLiteral("orbit6/quillet/spin.qs")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // spin loops for ever as a filter and as a tag. stubborn renders its body, swallows the error
    // that the stop raises and then loops for ever itself, so it has to be interrupted again after
    // its catch. parse() leaves the end tag as the next token, hence removeNextToken(). fine
    // returns at once and shows later that scripts still run.
    script.write(R"(
function spin(input) { while (true) {} }
spin.filterName = "spin";
Library.addFilter("spin");
function fine(input) { return "fine"; }
fine.filterName = "fine";
Library.addFilter("fine");
function SpinNode() { this.render = function (c) { while (true) {} }; }
function spinFactory(content, parser) { return Node("SpinNode"); }
Library.addFactory("spinFactory", "spin");
function StubbornNode() {
    this.render = function (c) {
        try { c.render(this.body); } catch (e) {}
        while (true) {}
    };
}
function stubbornFactory(content, parser) {
    var node = Node("StubbornNode");
    node.setNodeList("body", parser.parse(node, "endstubborn"));
    parser.removeNextToken();
    return node;
}
Library.addFactory("stubbornFactory", "stubborn");
)");
    script.close();

    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    engine.addPluginPath(dir.path());
    engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
    const Template t = engine.newTemplate(text, QStringLiteral("t"));
    QCOMPARE(t->errorString(), QString());

    Context c(values());
    RenderLimits limits;
    limits.setTimeout(300ms);
    c.setRenderLimits(limits);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(t->render(&c), output);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(t->error(), RenderLimitError);
    QVERIFY2(t->errorString().startsWith(error), qPrintable(t->errorString()));

    // The engine is no longer interrupted: its scripts run again, with limits and without.
    const Template again = engine.newTemplate(QStringLiteral("{% load spin %}{{ x|fine }}"), QStringLiteral("again"));
    // Uses the context that has just run out of time, so the 300 ms have to start afresh with each
    // render.
    QCOMPARE(again->render(&c), QStringLiteral("fine"));
    Context unlimited(values());
    QCOMPARE(again->render(&unlimited), QStringLiteral("fine"));
    QCOMPARE(again->error(), NoError);
}

void TestRenderLimits::threads()
{
    // Each thread its own engine and limit: the budgets of renders running at once never mix.
    constexpr int count = 6;
    // Sized before the threads start: each writes its own element, so no lock is needed and
    // nothing moves.
    std::vector<QString> outputs(count);
    std::vector<std::thread> workers;
    for (int i = 0; i < count; ++i) {
        workers.emplace_back([i, &outputs] {
            Engine engine;
            engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
            // The full text would be 588890 characters, far more than the largest limit of 6000,
            // so every thread is stopped by its own limit.
            const Template t = engine.newTemplate(QStringLiteral("{% range 100000 as n %}{{ n }},{% endrange %}"),
                                                  QStringLiteral("t"));
            Context c;
            // Six different limits, from 1000 to 6000, so a budget shared by mistake shows as a
            // wrong length.
            c.setRenderLimits(limitsOf(1000 * (i + 1), -1, -1));
            outputs[size_t(i)] = t->render(&c);
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    for (int i = 0; i < count; ++i)
        QCOMPARE(outputs[size_t(i)].size(), 1000 * (i + 1));
}

void TestRenderLimits::outOfMemory_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("error");

    QTest::newRow("render") << QStringLiteral("render") << QStringLiteral("8|Out of memory while rendering, line 1, page.html|1");
    // The helper treats any mode but limited and render as compiling. The template's name is
    // checked separately in outOfMemory().
    QTest::newRow("compile") << QStringLiteral("compile") << QStringLiteral("8|Out of memory while compiling");
    // The hostile templates with limits stay within the same cap: stopped by their limits, not by memory.
    QTest::newRow("hostile templates with limits") << QStringLiteral("limited") << QStringLiteral("7|Render stopped: ");
}

void TestRenderLimits::outOfMemory()
{
#ifdef QUILLET_SANITIZED
    QSKIP("The sanitizers need more address space than the cap leaves.");
#endif
    QFETCH(QString, mode);
    QFETCH(QString, error);

    // A separate process, because the cap on address space holds for the whole process and the
    // helper lowers the hard limit too, which an ordinary process cannot raise again.
    QProcess helper;
    helper.start(QStringLiteral(OOM_HELPER_BIN), {mode});
    QVERIFY(helper.waitForFinished(120000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QStringList lines = QString::fromUtf8(helper.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The helper ends with 2 when it could not set the cap, and the lines checked below would then
    // be missing.
    QCOMPARE(helper.exitCode(), 0);
    // One line for each of the four hostile templates, or one for the single large template. Two
    // more lines follow in each mode, from small.html and again.html.
    const qsizetype results = mode == QLatin1String("limited") ? 4 : 1;
    QCOMPARE(lines.size(), results + 2);
    for (qsizetype i = 0; i < results; ++i)
        QVERIFY2(lines.at(i).startsWith(error), qPrintable(lines.at(i)));
    // Keeps the last result line at index 0, so the two follow-up lines are at 1 and 2 in each
    // mode: of the 6 lines with limits 3 go, otherwise none.
    lines.remove(0, results - 1);
    if (mode == QLatin1String("compile"))
        QVERIFY2(lines.at(0).endsWith(QLatin1String(", big.html")), qPrintable(lines.at(0)));
    // The engine and its other templates go on working.
    QCOMPARE(lines.at(1), QStringLiteral("fine!|0"));
    QCOMPARE(lines.at(2), QStringLiteral("FINE|0"));
}

QTEST_GUILESS_MAIN(TestRenderLimits)

#include "tst_renderlimits.moc"
