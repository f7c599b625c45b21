// One compiled template rendered by several threads at once: the same output as on one thread, errors reported
// to their own render, filters escaping through their own render's stream, script libraries kept on their thread.
#include <quillet/cachingloaderdecorator.h>
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/outputstream.h>
#include <quillet/qtlocalizer.h>
#include <quillet/renderresult.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QTextStream>
#include <QtTest/QtTest>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace Quillet;

namespace
{

// Eight threads over the two locales give four threads to each, so renders in one locale overlap
// both with their like and with the other locale.
constexpr int threadCount = 8;

// Renders per thread; QUILLET_THREAD_RENDERS overrides it for a longer soak.
int rendersPerThread()
{
    // An unset variable, or one that is not a number, reads as 0 and so falls back to 200, as a
    // negative value does.
    const int fromEnvironment = qEnvironmentVariableIntValue("QUILLET_THREAD_RENDERS");
    return fromEnvironment > 0 ? fromEnvironment : 200;
}

// std::thread rather than QThread: its start and join are what ThreadSanitizer sees as hand-overs.
void runOnThreads(int count, const std::function<void(int)> &work)
{
    // Each thread gets its own copy of the callable, but what a lambda captured by reference is
    // still shared. That is sound because the function returns only after the last join, so the
    // caller's locals outlive the workers.
    std::vector<std::thread> threads;
    threads.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        threads.emplace_back(work, i);
    // A std::thread destroyed while still joinable ends the program, so each one has to be joined
    // before the vector goes.
    for (std::thread &thread : threads)
        thread.join();
}

// An application object read through its properties on every thread.
class Owner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    // The ampersand makes the title need escaping. The text is built from a literal and no member
    // is touched, so threads can read it at once.
    QString title() const { return QStringLiteral("Tea & Co"); }
};

// Escapes as HTML, behind a mark of its own, so that output shows which stream a filter escaped with.
class MarkedStream : public OutputStream
{
public:
    MarkedStream(QTextStream *stream, const QString &mark)
        : OutputStream(stream)
        , m_mark(mark)
    {
    }
    // With the mark "{3}" the input "<b>" becomes "{3}&lt;b&gt;". The mark goes in front after
    // escaping and is itself left unescaped.
    QString escape(const QString &input) const override { return m_mark + OutputStream::escape(input); }
    QSharedPointer<OutputStream> clone(QTextStream *stream) const override
    {
        // The mark is handed on, so that text escaped through a clone still names the stream it
        // came from.
        return QSharedPointer<OutputStream>(new MarkedStream(stream, m_mark));
    }

private:
    QString m_mark;
};

// The values reach each branch of the page: stocks of 4, 0 and 12 give "left", "sold out" and
// "plenty", and the repeated price 3.5 exercises ifchanged. Products of one category stand
// together, so grouping gives one group per category whether or not it sorts. Markup characters in
// the names show whether escaping took place.
const char shopJson[] = R"({
  "shop": {"name": "<Tea> shop"},
  "user": "Ada",
  "price": 1234.5,
  "nav": ["home", "tea", "cake", "about"],
  "products": [
    {"name": "Green <tea>", "category": "tea", "price": 3.5, "stock": 4},
    {"name": "Oolong", "category": "tea", "price": 3.5, "stock": 0},
    {"name": "Earl grey", "category": "tea", "price": 4.25, "stock": 12},
    {"name": "Scone", "category": "cake", "price": 2, "stock": 7},
    {"name": "Tart & cream", "category": "cake", "price": 5.75, "stock": 1}
  ]
})";

// The title block has a default text, "Shop", which the page brings back through block.super.
const auto baseTemplate = QStringLiteral(
    "<title>{% block title %}Shop{% endblock %}</title>\n"
    "{% include \"nav.html\" %}\n"
    "{% block content %}{% endblock %}\n");

// Four links take the two-value cycle round exactly twice, so a position shared by overlapping
// renders would show as wrong classes, while one merely left over from a finished render would
// not. The page's three-value cycle covers that case.
const auto navTemplate = QStringLiteral(
    "<nav>{% for link in nav %}<a class=\"{% cycle 'odd' 'even' %}\">{{ link|capfirst }}</a>{% endfor %}</nav>");

// The page leans on tags that keep state while rendering. Five products leave the 'a' 'b' 'c'
// cycle part-way, so a position carried into the next render would change its classes. The
// with_locale block switches to French for one amount only; a switch that was not undone would
// alter later renders with the same context.
const auto pageTemplate = QStringLiteral(
    "{% extends \"base.html\" %}{% load quillet_i18ntags %}{% load quillet_threadfilters %}"
    "{% block title %}{{ shop.name|shout }} | {{ block.super }}{% endblock %}"
    "{% block content %}"
    "<p>{% i18n \"Hello %1\" user %}, {% i18np \"%n product\" \"%n products\" products|length %}</p>\n"
    "{% regroup products by category as groups %}"
    "{% for group in groups %}<h2>{{ group.grouper|upper }}</h2>\n"
    "{% for p in group.list %}"
    "{% ifchanged p.price %}<b>{{ p.price|floatformat:2 }}</b>{% endifchanged %}"
    "<li class=\"{% cycle 'a' 'b' 'c' %}\">{{ p.name|shout }} {{ p.name|lower|truncatechars:6 }} "
    "{% if p.stock > 10 %}plenty{% elif p.stock > 0 %}{{ p.stock }} left{% else %}sold out{% endif %}</li>\n"
    "{% endfor %}{% endfor %}"
    "<p>{% l10n_money price \"EUR\" %} {% with_locale \"fr_FR\" %}{% l10n_money price \"EUR\" %}{% endwith_locale %}"
    " {{ owner.title }} {{ tags|join:\", \" }} {{ tags|first|default:\"none\" }}</p>"
    "{% endblock %}");

// The owner goes in as a bare pointer and has to outlive the contexts built from this hash.
QVariantHash shopData(QObject *owner)
{
    QVariantHash data = QJsonDocument::fromJson(shopJson).toVariant().toHash();
    // A QStringList rather than a JSON array, so join and first also meet a list type other than
    // QVariantList.
    data.insert(QStringLiteral("tags"), QStringList{QStringLiteral("loose"), QStringLiteral("<bagged>")});
    data.insert(QStringLiteral("owner"), QVariant::fromValue(owner));
    return data;
}

// The two write numbers differently, with point and comma swapped, so a render that used another
// thread's localizer gives visibly different text.
const QStringList locales{QStringLiteral("en_US"), QStringLiteral("de_DE")};

} // namespace

// The first three tests share one engine and its cache, filled once before they run. The script
// library test builds its own engine for each row, because it needs a further plugin path and a
// default library.
class TestThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void sameOutputOnEveryThread();
    void errorsGoToTheirOwnRender();
    void filtersEscapeThroughTheirOwnStream();
    void scriptLibrariesStayOnTheirThread_data();
    void scriptLibrariesStayOnTheirThread();

private:
    // Plugin paths belong to an engine, so each engine a test creates has to be given them before
    // it loads a template.
    void addPluginPaths(Engine *engine) const
    {
        engine->addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
        engine->addPluginPath(QStringLiteral(THREADS_PLUGIN_DIR));
    }

    Engine m_engine;
    // Shared by the cache of the common engine and by the separate single-thread engine. Templates
    // are set only in initTestCase, before any thread starts.
    QSharedPointer<InMemoryTemplateLoader> m_templates = QSharedPointer<InMemoryTemplateLoader>::create();
    Owner m_owner;
};

void TestThreads::initTestCase()
{
    addPluginPaths(&m_engine);
    m_templates->setTemplate(QStringLiteral("base.html"), baseTemplate);
    m_templates->setTemplate(QStringLiteral("nav.html"), navTemplate);
    m_templates->setTemplate(QStringLiteral("page.html"), pageTemplate);
    // The text before the filter matters: a refused word must leave exactly "before " as output.
    m_templates->setTemplate(QStringLiteral("checked.html"), QStringLiteral("{% load quillet_threadfilters %}before {{ word|refusebad }} after"));
    // The same word is written once through a filter and once directly, so both escaping paths
    // appear in one output.
    m_templates->setTemplate(QStringLiteral("marked.html"),
                             QStringLiteral("{% load quillet_threadfilters %}{{ word|shout }}|{{ word }}"));
    // As a server has it: compiled templates kept by a cache that renders on other threads load through.
    m_engine.addTemplateLoader(QSharedPointer<CachingLoaderDecorator>::create(m_templates));
}

// Renders the page once per locale on this thread to get the wanted texts, then lets the threads
// render one shared compiled template and compare. Results are gathered in atomics and checked
// after the join.
void TestThreads::sameOutputOnEveryThread()
{
    const QVariantHash data = shopData(&m_owner);

    // The single-thread output comes from an engine of its own, so that the threads' renders are the first to
    // load the base and the included template, through the shared engine and its cache, all at once.
    QHash<QString, QString> expected;
    {
        Engine single;
        addPluginPaths(&single);
        // The bare loader, not the cache, so this engine puts nothing into the cache that the
        // threads are meant to fill.
        single.addTemplateLoader(m_templates);
        const Template reference = single.loadByName(QStringLiteral("page.html"));
        for (const QString &locale : locales) {
            Context c(data);
            c.setLocalizer(QSharedPointer<QtLocalizer>::create(QLocale(locale)));
            RenderResult result;
            expected.insert(locale, reference->render(&c, &result));
            QCOMPARE(result.errorString(), QString());
        }
    }
    const Template t = m_engine.loadByName(QStringLiteral("page.html"));
    QCOMPARE(t->errorString(), QString());
    // The shop name "<Tea> shop" is escaped, gets its "!" from shout, and is followed by the base
    // block's "Shop". These checks keep a wrongly rendered reference from passing as the measure.
    QVERIFY(expected.value(QStringLiteral("en_US")).contains(QLatin1String("&lt;Tea&gt; shop! | Shop")));
    QVERIFY(expected.value(QStringLiteral("en_US")).contains(QLatin1String("Green &lt;tea&gt;!")));
    // If both locales gave the same text, a mix-up of localizers between threads could not be
    // noticed.
    QVERIFY(expected.value(QStringLiteral("en_US")) != expected.value(QStringLiteral("de_DE")));

    const int renders = rendersPerThread();
    std::atomic<int> mismatches{0};
    std::atomic<int> failures{0};
    // One slot per thread, so no two threads write the same string and no lock is needed.
    std::vector<QString> firstMismatch(threadCount);
    runOnThreads(threadCount, [&](int thread) {
        // Even thread numbers take en_US, odd ones de_DE.
        const QString locale = locales.at(thread % locales.size());
        const QString &wanted = expected[locale];
        // One context per thread, reused: its localizer is the thread's own.
        Context c(data);
        c.setLocalizer(QSharedPointer<QtLocalizer>::create(QLocale(locale)));
        for (int i = 0; i < renders; ++i) {
            RenderResult result;
            const QString output = t->render(&c, &result);
            if (result.hasError())
                ++failures;
            // The counter rises only on a mismatch, and the atomic post-increment returns 0 to one
            // render alone, so just the first bad output is kept.
            if (output != wanted && mismatches++ == 0)
                firstMismatch[size_t(thread)] = output;
        }
    });
    QCOMPARE(failures.load(), 0);
    // Comparing with an empty string makes a failure print the bad output itself. A first mismatch
    // that was itself empty slips through here and is caught by the count below.
    for (const QString &output : firstMismatch)
        QCOMPARE(output, QString());
    QCOMPARE(mismatches.load(), 0);
}

// Good and bad words are mixed across threads, and each render has to find its own outcome in its
// own result.
void TestThreads::errorsGoToTheirOwnRender()
{
    const Template t = m_engine.loadByName(QStringLiteral("checked.html"));
    QCOMPARE(t->error(), NoError);
    const int renders = rendersPerThread();
    std::atomic<int> wrong{0};
    runOnThreads(threadCount, [&](int thread) {
        for (int i = 0; i < renders; ++i) {
            // Thread 0 fails at rounds 0, 3, 6, thread 1 at 2, 5, 8 and thread 2 at 1, 4, 7, so
            // failing and good renders run side by side.
            const bool bad = (i + thread) % 3 == 0;
            Context c({{QStringLiteral("word"), bad ? QStringLiteral("bad") : QStringLiteral("good")}});
            RenderResult result;
            const QString output = t->render(&c, &result);
            // A bad word must give all three: the output cut off at the filter, the error code and
            // the message. A good word must give the full text and no error.
            const bool right = bad ? output == QLatin1String("before ") && result.error() == TagSyntaxError
                    && result.errorString() == QLatin1String("refused: bad")
                                   : output == QLatin1String("before good after") && !result.hasError();
            if (!right)
                ++wrong;
        }
    });
    QCOMPARE(wrong.load(), 0);
    // Renders that report to their caller leave the template's recorded result alone.
    QCOMPARE(t->error(), NoError);
    QCOMPARE(t->errorString(), QString());
}

void TestThreads::filtersEscapeThroughTheirOwnStream()
{
    const Template t = m_engine.loadByName(QStringLiteral("marked.html"));
    QCOMPARE(t->errorString(), QString());
    const int renders = rendersPerThread();
    std::atomic<int> wrong{0};
    runOnThreads(threadCount, [&](int thread) {
        // Thread 3 has the mark "{3}" and wants "{3}&lt;b&gt;!|{3}&lt;b&gt;"; another digit would
        // mean another thread's stream was used.
        const QString mark = QStringLiteral("{%1}").arg(thread);
        Context c({{QStringLiteral("word"), QStringLiteral("<b>")}});
        // The filter's escape, the variable's escape: both with this thread's stream.
        const QString wanted = mark + QStringLiteral("&lt;b&gt;!|") + mark + QStringLiteral("&lt;b&gt;");
        for (int i = 0; i < renders; ++i) {
            QString output;
            QTextStream text(&output);
            MarkedStream stream(&text, mark);
            RenderResult result;
            t->render(&stream, &c, &result);
            // QTextStream buffers its writes, so the string is complete only after the flush.
            text.flush();
            if (output != wanted || result.hasError())
                ++wrong;
        }
    });
    QCOMPARE(wrong.load(), 0);
}

// An empty onItsThread means that the template is not rendered again on the loading thread.
void TestThreads::scriptLibrariesStayOnTheirThread_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("onItsThread");

    QTest::newRow("tag") << QStringLiteral("tag.html") << QStringLiteral("hi");
    QTest::newRow("filter") << QStringLiteral("filter.html") << QStringLiteral("[x]");
    // The included template is compiled by the render on the other thread, which would run the script there.
    QTest::newRow("library loaded while rendering") << QStringLiteral("late.html") << QString();
}

void TestThreads::scriptLibrariesStayOnTheirThread()
{
    QFETCH(QString, name);
    QFETCH(QString, onItsThread);

    Engine engine;
    addPluginPaths(&engine);
    engine.addPluginPath(QStringLiteral(THREADS_SCRIPT_DIR));
    engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
    auto templates = QSharedPointer<InMemoryTemplateLoader>::create();
    templates->setTemplate(QStringLiteral("tag.html"), QStringLiteral("{% load threadscript %}{% greet %}"));
    templates->setTemplate(QStringLiteral("filter.html"), QStringLiteral("{% load threadscript %}{{ \"x\"|bracket }}"));
    templates->setTemplate(QStringLiteral("late.html"), QStringLiteral("{% include \"scripted.html\" %}"));
    templates->setTemplate(QStringLiteral("scripted.html"), QStringLiteral("{% load threadscript %}{% greet %}"));
    engine.addTemplateLoader(templates);

    // Loading happens on the test's thread. For the first two rows this also loads the script
    // library here; the third template holds only an include, so its library is not loaded yet.
    const Template t = engine.loadByName(name);
    QCOMPARE(t->errorString(), QString());

    RenderResult elsewhere;
    QString output;
    // Joined at once, so nothing runs in parallel: what counts is only that the render happens on
    // a thread other than the loading one.
    std::thread([&] {
        Context c;
        output = t->render(&c, &elsewhere);
    }).join();
    QCOMPARE(elsewhere.error(), ThreadAffinityError);
    QVERIFY2(elsewhere.errorString().contains(QLatin1String("Script library 'threadscript'")),
             qPrintable(elsewhere.errorString()));
    QCOMPARE(output, QString());

    // The refused render must not spoil the template: on the thread that loaded it, it still gives
    // its text.
    if (!onItsThread.isEmpty()) {
        Context c;
        RenderResult here;
        QCOMPARE(t->render(&c, &here), onItsThread);
        QCOMPARE(here.error(), NoError);
    }
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT classes are declared in this source.
QTEST_GUILESS_MAIN(TestThreads)
#include "tst_threads.moc"
