// Engine::checkTemplate(): the example site, broken copies of it, and what the tags tell about their names.
#include <quillet/cachingloaderdecorator.h>
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/templatecheck.h>
#include <quillet/templateloader.h>

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

using namespace Quillet;

namespace
{

// The two adjacent literals join at compile time, so this is the example site's directory under
// the configured examples path. siteData() and useDirectory() build their paths from it.
const QString siteDir = QStringLiteral(QUILLET_EXAMPLES_DIR "/site");

// Turns problems into plain strings of the form template:line:column: message (error code), for
// example "page:1:1: Unknown filter: nosuch (5)". Comparing lists of these checks position, text,
// code and order at once, and a failing QCOMPARE can print the strings.
QStringList described(const QList<TemplateProblem> &problems)
{
    QStringList out;
    for (const TemplateProblem &p : problems) {
        out.append(QStringLiteral("%1:%2:%3: %4 (%5)")
                       .arg(p.templateName())
                       .arg(p.line())
                       .arg(p.column())
                       .arg(p.message())
                       .arg(int(p.error())));
    }
    return out;
}

// Reads the example site's data as the hash an application would hand to a Context. The top level
// of the JSON must be an object. A file that cannot be opened gives an empty hash rather than a
// failure here, so it shows up only in the comparisons that use the data.
QVariantHash siteData()
{
    QFile f(siteDir + QStringLiteral("/data.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).toVariant().toHash();
}

} // namespace

// Every test works on the engine and the in-memory loader that init() has just made. Tests of
// files on disk add more with useDirectory(), and the data-driven ones only fill m_memory.
class TestCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and again before each data row, so no template
    // or plug-in path carries over from one row to the next.
    void init();

    void site();
    void brokenSite();
    void problems_data();
    void problems();
    void reads_data();
    void reads();
    void cachedTemplateIsNotChecked();

private:
    // Call it after init() and before the first checkTemplate(), since it adds the loader that
    // finds the files.
    void useDirectory(const QString &dir);

    QScopedPointer<Engine> m_engine;
    // Shared with the engine's loader list, so a test can still set templates after the loader has
    // been handed over.
    QSharedPointer<InMemoryTemplateLoader> m_memory;
};

void TestCheck::init()
{
    // Replacing the pointer destroys the engine of the previous test or row.
    m_engine.reset(new Engine);
    m_engine->addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    m_memory = QSharedPointer<InMemoryTemplateLoader>::create();
    // Added while still empty. In the tests of files on disk it stays empty, so their template
    // names can come only from the directory loader added later.
    m_engine->addTemplateLoader(m_memory);
}

void TestCheck::useDirectory(const QString &dir)
{
    // The site's script filter comes from its own plug-in directory.
    m_engine->addPluginPath(siteDir + QStringLiteral("/plugins"));
    m_engine->addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
    auto files = QSharedPointer<FileSystemTemplateLoader>::create();
    // The braces make a list of one directory.
    files->setTemplateDirs({dir});
    m_engine->addTemplateLoader(files);
}

// The unbroken site must give no problems. The names its templates read are then held against the
// site's data in both directions: what the templates want and the data lacks, and what the data
// has and the template does not read.
void TestCheck::site()
{
    useDirectory(siteDir + QStringLiteral("/templates"));
    const TemplateCheck index = m_engine->checkTemplate(QStringLiteral("index.html"));
    QCOMPARE(described(index.problems()), QStringList());
    QVERIFY(index.isClean());
    // The order is part of the expectation. It is not alphabetical: the checked template comes
    // first, then the others. The variables below are expected sorted by name, while the tags and
    // filters are not.
    QCOMPARE(index.templates(), (QStringList{u"index.html"_qs, u"base.html"_qs, u"nav.html"_qs}));
    // Through the loop, the with of nav.html and the include; block.super and forloop are no data.
    QCOMPARE(index.variables(),
             (QStringList{u"news"_qs, u"news[].title"_qs, u"news[].words"_qs, u"site.lang"_qs, u"site.name"_qs,
                          u"site.pages"_qs, u"site.pages[].title"_qs, u"site.pages[].url"_qs, u"site.tagline"_qs,
                          u"site.year"_qs}));
    QVERIFY(!index.requiredVariables().contains(u"site.lang"_qs)); // read through default
    QVERIFY(index.libraries().contains(u"site_filters"_qs));
    QCOMPARE(index.tags(), (QStringList{u"extends"_qs, u"load"_qs, u"block"_qs, u"i18n"_qs, u"for"_qs, u"cycle"_qs,
                                        u"include"_qs, u"with"_qs, u"if"_qs}));
    QCOMPARE(index.filters(), (QStringList{u"shout"_qs, u"length"_qs, u"default"_qs}));

    const QVariantHash data = siteData();
    // A name such as "news[].title" stands for the title of the elements of the list "news", so
    // this also looks inside the lists of the data.
    QCOMPARE(index.missingIn(data), QStringList());
    // The data serves both pages, so each page leaves one key unread: "team" belongs to
    // about.html, and "news", in the mirrored check below, to index.html.
    QCOMPARE(index.unreadKeys(data), QStringList{u"team"_qs});
    const TemplateCheck about = m_engine->checkTemplate(QStringLiteral("about.html"));
    QVERIFY(about.isClean());
    // team[].email is null for one member: null is a value.
    QCOMPARE(about.missingIn(data), QStringList());
    QCOMPARE(about.unreadKeys(data), QStringList{u"news"_qs});
}

void TestCheck::brokenSite()
{
    useDirectory(QFINDTESTDATA("broken"));
    const TemplateCheck index = m_engine->checkTemplate(QStringLiteral("index.html"));
    QVERIFY(!index.isClean());
    // One pass finds them all: the unknown tag, the unknown filter after it, and the missing include.
    QCOMPARE(described(index.problems()),
             (QStringList{u"index.html:8:36: Invalid block tag on line 7: 'cyle', expected 'empty', 'endfor' (3)"_qs,
                          u"index.html:8:109: Unknown filter: lenght (5)"_qs,
                          u"base.html:8:1: Template not found, navbar.html (6)"_qs}));
    // A misspelled key is no problem of the template itself, as the three problems above show. It
    // is listed like any other variable, and only missingIn() reveals that the data has "title"
    // and not "titel".
    QVERIFY(index.variables().contains(u"news[].titel"_qs));
    QCOMPARE(index.missingIn(siteData()), QStringList{u"news[].titel"_qs});

    // The same engine has already reported the missing navbar.html of base.html for index.html. It
    // must report it again here, because each check covers everything the page reaches.
    const TemplateCheck about = m_engine->checkTemplate(QStringLiteral("about.html"));
    QCOMPARE(described(about.problems()),
             (QStringList{u"about.html:6:1: 'for' statements should use the form 'for x in y': for person team (6)"_qs,
                          u"base.html:8:1: Template not found, navbar.html (6)"_qs}));
    // The body of the broken loop is still read, as it stands.
    QVERIFY(about.variables().contains(u"person.bio"_qs));
}

// Each row gives a template, the problems expected in order, and the variables still expected to
// be read despite them.
void TestCheck::problems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QStringList>("variables");

    // The values must be streamed in the order and with the types of the columns added above.
    const auto row = [](const char *name, const char *text, const QStringList &problems, const QStringList &variables) {
        QTest::newRow(name) << QString::fromUtf8(text) << problems << variables;
    };
    // A filter inside a tag is reported at the start of the tag, column 1. The tag is 17
    // characters long, so the variable after it starts at column 18. The argument "c" is listed
    // although the filter it is given to is unknown.
    row("unknown filters in a tag and in its body", "{% if a|nosuch %}{{ b|upper|alsono:c }}{% endif %}",
        {u"page:1:1: Unknown filter: nosuch (5)"_qs, u"page:1:18: Unknown filter: alsono (5)"_qs},
        {u"a"_qs, u"b"_qs, u"c"_qs});
    // The unknown "box" is reported once: its "else" and "endbox" bring no problems of their own.
    // Its body is read, so "a" is listed, but its argument "x" is not, as nothing tells what the
    // tag would do with it.
    row("unknown tag with a body", "{% box x %}{{ a }}{% else %}{% endbox %}{% also %}{{ b|nosuch }}",
        {u"page:1:1: Invalid block tag on line 0: 'box''. Did you forget to register or load this tag? (3)"_qs,
         u"page:1:41: Invalid block tag on line 0: 'also''. Did you forget to register or load this tag? (3)"_qs,
         u"page:1:51: Unknown filter: nosuch (5)"_qs},
        {u"a"_qs, u"b"_qs});
    row("unclosed tag inside a loop",
        "{% for u in users %}\n  {% if u.ok %}{{ u.name }}\n{% endfor %}{{ after }}",
        {u"page:3:1: Invalid block tag on line 2: 'endfor', expected 'elif', 'else', 'endif' (3)"_qs}, {u"after"_qs,
         u"users"_qs, u"users[].name"_qs, u"users[].ok"_qs});
    // An end tag with nothing open is reported in the same words as an unknown tag. The columns
    // follow from the lengths: 13 characters of "endwith" tag put the empty variable at 14, and
    // its 5 characters and the "x" put "load" at 20.
    row("stray end tag, empty variable, unknown library",
        "{% endwith %}{{ }}x{% load nosuchlib %}{{ a }}",
        {u"page:1:1: Invalid block tag on line 0: 'endwith''. Did you forget to register or load this tag? (3)"_qs,
         u"page:1:14: Empty variable before \"x\", line 0, page (1)"_qs,
         u"page:1:20: Plugin library 'nosuchlib' not found. (6)"_qs},
        {u"a"_qs});
}

// One pass finds every problem it can, and what still parses is read.
void TestCheck::problems()
{
    QFETCH(QString, text);
    QFETCH(QStringList, problems);
    QFETCH(QStringList, variables);
    // The name "page" is the one the expected problem texts begin with.
    m_memory->setTemplate(QStringLiteral("page"), text);
    const TemplateCheck check = m_engine->checkTemplate(QStringLiteral("page"));
    QCOMPARE(described(check.problems()), problems);
    QCOMPARE(check.variables(), variables);
}

// "variables" holds every name read from the data, "required" those among them that are read
// without a test or a default to cover their absence.
void TestCheck::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("required");

    const auto row = [](const char *name, const char *text, const QStringList &variables, const QStringList &required) {
        QTest::newRow(name) << QString::fromUtf8(text) << variables << required;
    };
    // The loop name is replaced by the element it stands for, so "u.name" becomes "users[].name".
    // The loop's own "forloop" is not listed.
    row("for alias", "{% for u in users %}{{ u.name }}{{ forloop.counter }}{% endfor %}",
        {u"users"_qs, u"users[].name"_qs}, {u"users"_qs, u"users[].name"_qs});
    // Aliases resolve through each other: "g" is "groups[]", so "m" is "groups[].members[]" and
    // "m.id" is "groups[].members[].id".
    row("nested loops", "{% for g in groups %}{% for m in g.members %}{{ m.id }}{% endfor %}{% endfor %}",
        {u"groups"_qs, u"groups[].members"_qs, u"groups[].members[].id"_qs},
        {u"groups"_qs, u"groups[].members"_qs, u"groups[].members[].id"_qs});
    row("unpacked loop names are no data", "{% for k, v in pairs %}{{ v.x }}{% endfor %}", {u"pairs"_qs}, {u"pairs"_qs});
    // "a" is a plain alias, so "a.name" is traced to "site.owner.name". "b" holds the result of a
    // filter, so "b.x" leads to no name in the data, though "items" is read. After "endwith" the
    // alias is gone and "a" is a variable of the data again.
    row("with alias, and through filters its own value",
        "{% with a=site.owner b=items|length %}{{ a.name }}{{ b.x }}{% endwith %}{{ a }}",
        {u"a"_qs, u"items"_qs, u"site.owner"_qs, u"site.owner.name"_qs},
        {u"a"_qs, u"items"_qs, u"site.owner"_qs, u"site.owner.name"_qs});
    // A name tested by "if" stays optional even where the body prints it. "c" has a default, but
    // "d", the default itself, is read without one and is therefore required.
    row("tests are optional", "{% if user.email %}{{ user.email }}{% endif %}{% firstof a b %}{{ c|default:d }}",
        {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"user.email"_qs}, {u"d"_qs});
    // The names set by "cycle", "regroup" and "range" are not data, nor is anything read through
    // them, such as "g.grouper". Only the list given to "regroup" remains.
    row("names tags make", "{% cycle 'a' 'b' as row %}{{ row }}{% regroup people by city as byCity %}"
        "{% for g in byCity %}{{ g.grouper }}{% endfor %}{% range 3 as i %}{{ i }}{% endrange %}",
        {u"people"_qs}, {u"people"_qs});
    // The "card" template set in reads() prints "who.name" and "u.title". The first is traced
    // through the passed name, the second through the loop name the included template can still
    // see. Passing "u" whole also counts as reading the element, "users[]".
    row("include with names", "{% for u in users %}{% include 'card' with who=u %}{% endfor %}",
        {u"users"_qs, u"users[]"_qs, u"users[].name"_qs, u"users[].title"_qs},
        {u"users"_qs, u"users[]"_qs, u"users[].name"_qs, u"users[].title"_qs});
}

void TestCheck::reads()
{
    QFETCH(QString, text);
    QFETCH(QStringList, variables);
    QFETCH(QStringList, required);
    // Set for every row, though only the one with the include uses it. It must be there before the
    // check, which follows the include.
    m_memory->setTemplate(QStringLiteral("card"), QStringLiteral("{{ who.name }}{{ u.title }}"));
    m_memory->setTemplate(QStringLiteral("page"), text);
    const TemplateCheck check = m_engine->checkTemplate(QStringLiteral("page"));
    QCOMPARE(described(check.problems()), QStringList());
    QCOMPARE(check.variables(), variables);
    QCOMPARE(check.requiredVariables(), required);
}

// Uses an engine of its own, because the one from init() reads m_memory directly. Here the same
// loader sits behind a cache, so what was compiled first decides what a later check or load can
// see.
void TestCheck::cachedTemplateIsNotChecked()
{
    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    engine.addTemplateLoader(QSharedPointer<CachingLoaderDecorator>::create(m_memory));
    m_memory->setTemplate(QStringLiteral("page"), QStringLiteral("{{ a|nosuch }}"));
    // A failed compile still returns a template object, which carries the error.
    QCOMPARE(engine.loadByName(QStringLiteral("page"))->error(), UnknownFilterError);
    m_memory->setTemplate(QStringLiteral("ok"), QStringLiteral("{{ a }}"));
    // This load puts "ok" into the cache, which is what the check below runs into.
    QVERIFY(engine.loadByName(QStringLiteral("ok"))->error() == NoError);
    // What a caching loader compiled before is said so, not taken for clean.
    QCOMPARE(described(engine.checkTemplate(QStringLiteral("ok")).problems()),
             QStringList{u"ok:0:0: Not compiled for the check: a caching loader holds it (0)"_qs});
    // A template the check compiled with problems is cached as failed, not with what the check put in place
    // of an unknown filter.
    m_memory->setTemplate(QStringLiteral("fresh"), QStringLiteral("x{{ a|nosuch }}"));
    // Nothing has loaded "fresh" yet, so the check itself compiles it and finds the problem,
    // unlike "ok" above.
    QVERIFY(!engine.checkTemplate(QStringLiteral("fresh")).isClean());
    const Template cached = engine.loadByName(QStringLiteral("fresh"));
    QCOMPARE(cached->error(), UnknownFilterError);
    // The leading "x" would compile on its own, so an empty list shows that no part of the failed
    // template is kept.
    QCOMPARE(cached->nodeList().size(), 0);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
