// Lookups that find nothing: the lenient, reporting and strict policies, and the lookups that are expected to miss.
#include <quillet/cachingloaderdecorator.h>
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/renderresult.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

#include <memory>
#include <thread>
#include <vector>

using namespace Quillet;

namespace
{

// "path@template:line:column" per lookup, the form the rows expect.
QStringList described(const QList<UndefinedLookup> &lookups)
{
    QStringList out;
    for (const UndefinedLookup &lookup : lookups) {
        out.append(QStringLiteral("%1@%2:%3:%4")
                       .arg(lookup.path(), lookup.templateName())
                       .arg(lookup.line())
                       .arg(lookup.column()));
    }
    return out;
}

// Text that does not parse gives a null document and so an empty hash, without a complaint; a
// typing slip in a test's JSON shows up as unexpected misses.
QVariantHash json(const char *text)
{
    return QJsonDocument::fromJson(text).toVariant().toHash();
}

// Gives lookups an object with properties, where the other tests use hashes.
class Owner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    QString name() const { return QStringLiteral("Ada"); }
};

} // namespace

class TestUndefined : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void report_data();
    void report();
    void strictFailsAtTheLookup();
    void policyOfContextOverEngine();
    void reportStartsAfreshAndNamesIncludedTemplates();
    void reportsStayWithTheirContextOnSeveralThreads();
    void failedRenderLeavesTheTemplateUsable();

private:
    // The fixed name "page" is what the expected entries carry after the "@".
    Template compile(const QString &text) { return m_engine->newTemplate(text, QStringLiteral("page")); }

    QScopedPointer<Engine> m_engine;
    QSharedPointer<InMemoryTemplateLoader> m_loader;
};

// Runs before each test and each data row. The fresh engine keeps a policy set by one test, such
// as Strict, from reaching the next.
void TestUndefined::init()
{
    m_engine.reset(new Engine);
    m_engine->addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    m_loader = QSharedPointer<InMemoryTemplateLoader>::create();
    m_engine->addTemplateLoader(m_loader);
}

// Each row gives a template and the misses it must report, over the same data. Rows with an empty
// list hold the lookups that are found or are allowed to miss.
void TestUndefined::report_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantHash>("context");
    QTest::addColumn<QStringList>("expected");

    // The null, the empty object and the 0 tell a value that exists but is empty or false from one
    // that is not there.
    const QVariantHash data = json(R"({"user": {"name": "Ada", "middle": null}, "users": [{"name": "a"}, {"name": "b"}],
                                      "empty": {}, "n": 0})");
    const auto row = [&data](const char *name, const char *text, const QStringList &expected) {
        QTest::newRow(name) << QString::fromUtf8(text) << data << expected;
    };
    // Columns count from 1 and point to the start of the whole tag, not to the name inside it.
    row("missing name", "{{ nosuch }}", {u"nosuch@page:1:1"_qs});
    row("missing attribute", "{{ user.nmae }}", {u"user.nmae@page:1:1"_qs});
    // The full path is reported, although the lookup already fails at its first step.
    row("step below a missing name", "{{ nosuch.x.y }}", {u"nosuch.x.y@page:1:1"_qs});
    // The key exists, so its null is no miss, and neither is a step below that null.
    row("null is a value", "{{ user.middle }}{{ user.middle.x }}", {});
    row("found values and literals", "{{ user.name }}{{ n }}{{ users.0.name }}{{ 'x' }}{{ 3 }}", {});
    row("line counts from 1", "a\nb\n{{ x }}", {u"x@page:3:1"_qs});
    row("if operands", "{% if a %}{% elif b.c or not d %}{% endif %}{% if e == f %}{% endif %}", {});
    row("if guards what it tests", "{% if user.email %}{{ user.email }}{% endif %}", {});
    // The empty object is false, so the else branch is the one rendered; the guard covers it as
    // well, at any depth below the tested name.
    row("if guards what lies under it, in every branch",
        "{% if empty %}{{ empty.name }}{% else %}{{ empty.name.first }}{% endif %}", {});
    // The guard on "user" must compare whole path steps, or "username" would be excused too. The
    // if tag is 13 characters long, which puts the lookup at column 14.
    row("guard is not a prefix of the text", "{% if user %}{{ username }}{% endif %}", {u"username@page:1:14"_qs});
    // The if tag takes 14 characters and the endif 11, so the unguarded lookup starts at column
    // 26.
    row("guard ends with the tag", "{% if empty %}{% endif %}{{ empty.name }}", {u"empty.name@page:1:26"_qs});
    row("firstof operands", "{% firstof a b.c 'z' %}", {});
    // The excuse reaches back through the filter chain: b passes through upper before
    // default_if_none.
    row("input of default", "{{ a|default:'-' }}{{ b|upper|default_if_none:'-' }}", {});
    row("argument of default is read", "{{ a|default:b }}", {u"b@page:1:1"_qs});
    // Two users give two misses at one place, reported once. The for tag is 20 characters long,
    // hence column 21.
    row("each place once in a loop", "{% for u in users %}{{ u.nmae }}{% endfor %}", {u"u.nmae@page:1:21"_qs});
    // The miss of b is reported at the with tag; printing a, which took its value from b, adds no
    // second entry.
    row("tag operand", "{% for i in items %}{% endfor %}{% with a=b %}{{ a }}{% endwith %}",
        (QStringList{u"items@page:1:1"_qs, u"b@page:1:33"_qs}));
    row("in order of rendering", "{{ z }}\n{{ a }}", (QStringList{u"z@page:1:1"_qs, u"a@page:2:1"_qs}));
}

// Renders twice with the same context, first recording on the template and the context, then into
// a result. Equal lists from both also show that the second render did not add to the first one's
// report.
void TestUndefined::report()
{
    QFETCH(QString, text);
    QFETCH(QVariantHash, context);
    QFETCH(QStringList, expected);

    const Template t = compile(text);
    QCOMPARE(t->errorString(), QString());
    Context c(context);
    c.setUndefinedLookupPolicy(UndefinedLookupPolicy::Report);
    t->render(&c);
    QCOMPARE(t->error(), NoError);
    QCOMPARE(described(c.undefinedLookups()), expected);

    // The form for several threads hands the same report to its caller.
    RenderResult result;
    t->render(&c, &result);
    QVERIFY(!result.hasError());
    QCOMPARE(described(result.undefinedLookups()), expected);
}

// A strict render stops at the first miss that is not excused and keeps the text written so far.
void TestUndefined::strictFailsAtTheLookup()
{
    Owner owner;
    Context c;
    c.insert(QStringLiteral("owner"), &owner);
    c.setUndefinedLookupPolicy(UndefinedLookupPolicy::Strict);

    const Template t = compile(QStringLiteral("<{{ owner.name }}|{{ x|default:'-' }}|\n{{ owner.nosuch }}>"));
    // The missing x has a default and passes. The line break is still written, then owner.nosuch
    // fails and the closing ">" never appears.
    QCOMPARE(t->render(&c), QStringLiteral("<Ada|-|\n"));
    QCOMPARE(t->error(), UndefinedVariableError);
    QCOMPARE(t->errorString(), QStringLiteral("Undefined variable: owner.nosuch"));
    QCOMPARE(t->errorPosition().toString(), QStringLiteral("page:2:1"));
    QCOMPARE(described(c.undefinedLookups()), QStringList{u"owner.nosuch@page:2:1"_qs});

    // Expected misses pass under Strict too.
    const Template guarded = compile(QStringLiteral("{% if owner.nosuch %}{{ owner.nosuch }}{% endif %}{% firstof a b %}ok"));
    // The same context serves again after the failed render. The if is false and firstof finds
    // neither name, so only the plain text is left.
    QCOMPARE(guarded->render(&c), QStringLiteral("ok"));
    QCOMPARE(guarded->error(), NoError);
}

// One compiled template and one context go through each setting in turn, which shows that the
// policy is taken at render time and not fixed when compiling.
void TestUndefined::policyOfContextOverEngine()
{
    const Template t = compile(QStringLiteral("[{{ x }}]"));
    Context c;
    QCOMPARE(t->render(&c), QStringLiteral("[]"));
    QCOMPARE(c.undefinedLookupPolicy(), UndefinedLookupPolicy::Lenient);
    QVERIFY(c.undefinedLookups().isEmpty());

    m_engine->setUndefinedLookupPolicy(UndefinedLookupPolicy::Strict);
    QCOMPARE(t->render(&c), QStringLiteral("["));
    QCOMPARE(t->error(), UndefinedVariableError);
    // The context has no policy of its own here, so it answers with the engine's.
    QCOMPARE(c.undefinedLookupPolicy(), UndefinedLookupPolicy::Strict);

    c.setUndefinedLookupPolicy(UndefinedLookupPolicy::Report);
    QCOMPARE(t->render(&c), QStringLiteral("[]"));
    QCOMPARE(t->error(), NoError);
    QCOMPARE(described(c.undefinedLookups()), QStringList{u"x@page:1:2"_qs});

    // Taking the context's policy away returns to the engine's Strict, not to the Lenient default.
    c.unsetUndefinedLookupPolicy();
    t->render(&c);
    QCOMPARE(t->error(), UndefinedVariableError);
}

// The first render misses three names in two templates; the second, with those names supplied,
// shows that old entries are dropped.
void TestUndefined::reportStartsAfreshAndNamesIncludedTemplates()
{
    m_loader->setTemplate(QStringLiteral("card"), QStringLiteral("{{ name }}\n{{ card.missing }}"));
    // The first include is 20 characters long and the second 47, so the second starts at column 21
    // and the last lookup at column 68.
    const Template t = compile(QStringLiteral(
        "{% include 'card' %}{% include 'card' with name=user.nosuch only %}{{ after }}"));
    Context c(json(R"({"name": "Ada"})"));
    c.setUndefinedLookupPolicy(UndefinedLookupPolicy::Report);
    t->render(&c);
    QCOMPARE(t->error(), NoError);
    // The isolated context of "only" reports into the render's.
    QCOMPARE(described(c.undefinedLookups()),
             (QStringList{u"card.missing@card:2:1"_qs, u"user.nosuch@page:1:21"_qs, u"after@page:1:68"_qs}));

    // These reach the page and the first include. The second include has "only", so it sees just
    // the name passed to it and not card.
    c.insert(QStringLiteral("after"), 1);
    c.insert(QStringLiteral("user"), QVariantHash{{QStringLiteral("nosuch"), 2}});
    c.insert(QStringLiteral("card"), QVariantHash{{QStringLiteral("missing"), 3}});
    t->render(&c);
    // Only the isolated include still misses its name.
    QCOMPARE(described(c.undefinedLookups()), QStringList{u"card.missing@card:2:1"_qs});
}

// Each thread renders a template of its own with contexts of its own: a report holds that render's lookups only.
void TestUndefined::reportsStayWithTheirContextOnSeveralThreads()
{
    constexpr int threads = 4;
    QList<Template> templates;
    for (int i = 0; i < threads; ++i) {
        // Compiled here, before any worker starts. The number goes into both the looked-up name
        // and the template's name, so an entry from another render can be recognised.
        templates.append(m_engine->newTemplate(
            QStringLiteral("{% for u in users %}{{ u.name }}{{ u.missing%1 }}{% endfor %}").arg(i),
            QStringLiteral("t%1").arg(i)));
    }
    QList<QStringList> seen(threads);
    // std::thread, whose join ThreadSanitizer sees (a QThread's happens inside Qt).
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        // The index is captured by value because the loop goes on changing it; the lists are
        // captured by reference.
        workers.emplace_back([&, i] {
            for (int round = 0; round < 200; ++round) {
                Context c(json(R"({"users": [{"name": "a"}, {"name": "b"}]})"));
                c.setUndefinedLookupPolicy(UndefinedLookupPolicy::Report);
                templates.at(i)->render(&c);
                // Each worker writes only its own slot and the list keeps its size. Later rounds
                // overwrite earlier ones, so the last round's report is what gets checked.
                seen[i] = described(c.undefinedLookups());
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    // For thread 2 this wants "u.missing2@t2:1:33": one entry despite two users, at column 33
    // after a tag of 20 characters and one of 12.
    for (int i = 0; i < threads; ++i)
        QCOMPARE(seen.at(i), QStringList{QStringLiteral("u.missing%1@t%1:1:33").arg(i)});
}

void TestUndefined::failedRenderLeavesTheTemplateUsable()
{
    // A strict render of a cached template fails; templates that include it still load it, as it compiled well.
    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    auto memory = QSharedPointer<InMemoryTemplateLoader>::create();
    memory->setTemplate(QStringLiteral("nav"), QStringLiteral("[{{ user.name }}]"));
    engine.addTemplateLoader(QSharedPointer<CachingLoaderDecorator>::create(memory));
    const Template nav = engine.loadByName(QStringLiteral("nav"));
    Context strict;
    strict.setUndefinedLookupPolicy(UndefinedLookupPolicy::Strict);
    nav->render(&strict);
    QCOMPARE(nav->error(), UndefinedVariableError);
    // The failed render is recorded as the template's error but leaves its compile result clear,
    // and that result is what keeps the cached template usable for others.
    QVERIFY(!nav->compileResult().hasError());

    const Template page = engine.newTemplate(QStringLiteral("{% include 'nav' %}!"), QStringLiteral("page"));
    Context lenient(json(R"({"user": {"name": "Ada"}})"));
    QCOMPARE(page->render(&lenient), QStringLiteral("[Ada]!"));
    QCOMPARE(page->error(), NoError);
}

QTEST_GUILESS_MAIN(TestUndefined)
#include "tst_undefined.moc"
