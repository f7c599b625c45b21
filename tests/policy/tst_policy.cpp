// The template policy: each kind of denial with its message and place, what stays allowed, and the loaders that
// tags may load templates through.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/exception.h>
#include <quillet/metatype.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>
#include <quillet/templatepolicy.h>

#include <QtTest/QtTest>

#include <memory>
#include <thread>
#include <vector>

using namespace Quillet;

// Lets a policy be a test data column, stored by addColumn() and read by QFETCH. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Quillet::TemplatePolicy)

namespace
{

// QFINDTESTDATA searches the usual places for test data, so the test does not depend on the
// directory it is started from. It returns an empty string if nothing is found.
QString dataDir(const QString &name)
{
    return QFINDTESTDATA(QStringLiteral("data/") + name);
}

// A policy with a name but no restrictions yet. Each test narrows its own copy, and the name is
// what the messages quote.
TemplatePolicy untrusted()
{
    return TemplatePolicy(QStringLiteral("untrusted"));
}

// An engine with the standard libraries, the script libraries of data/libs (when @p scripts), templates in
// memory and, behind them, the directory data/templates, which holds a script someone dropped there.
struct Fixture {
    Engine engine;
    // Shared with the engine, so a test can still add templates after construction, as
    // objectProperties() does, or name this loader in a policy, as templateLoaders() does.
    QSharedPointer<InMemoryTemplateLoader> memory = QSharedPointer<InMemoryTemplateLoader>::create();
    QSharedPointer<FileSystemTemplateLoader> files = QSharedPointer<FileSystemTemplateLoader>::create();

    explicit Fixture(const TemplatePolicy &policy, bool scripts = false)
    {
        engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
        engine.addPluginPath(dataDir(QStringLiteral("libs")));
        // Loading script libraries depends on this library, so the rows that load one ask for it.
        if (scripts)
            engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
        memory->setTemplate(QStringLiteral("other"), QStringLiteral("[other]"));
        memory->setTemplate(QStringLiteral("base"), QStringLiteral("<{% block b %}B{% endblock %}>"));
        files->setTemplateDirs({dataDir(QStringLiteral("templates"))});
        // Loaders are kept in the order they are added, which puts the templates in memory ahead
        // of those in the directory.
        engine.addTemplateLoader(memory);
        engine.addTemplateLoader(files);
        engine.setTemplatePolicy(policy);
    }

    // Each call renders with a fresh context, so nothing set by one render carries over to the
    // next. Errors raised while rendering stay on the template, where the tests read them.
    QString render(const Template &t, const QVariantHash &values = {})
    {
        Context c(values);
        return t->render(&c);
    }
};

} // namespace

// Objects whose properties a policy shows in part.
class Person : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString secret READ secret CONSTANT)
public:
    // Registered with Q_ENUM, so a template can read a key like a property: person.Green gives 1,
    // the second value.
    enum Colour { Red, Green };
    Q_ENUM(Colour)
    using QObject::QObject;
    QString name() const { return QStringLiteral("Ada"); }
    QString secret() const { return QStringLiteral("s3cret"); }
};

// Checks how limits combine along a class hierarchy: name and secret come from Person, and only
// badge is declared here.
class Employee : public Person
{
    Q_OBJECT
    Q_PROPERTY(int badge READ badge CONSTANT)
public:
    using Person::Person;
    int badge() const { return 7; }
};

// There is no shared engine: the tests build a Fixture or an Engine of their own, so a policy set
// in one cannot affect another.
class TestPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void denials_data();
    void denials();
    void allowed_data();
    void allowed();
    void defaultLibraryScript();
    void templateLoaders_data();
    void templateLoaders();
    void loadsDeniedThroughTheEngine();
    void objectProperties_data();
    void objectProperties();
    void valueSemantics();
    void sharedAcrossThreads();
};

void TestPolicy::denials_data()
{
    QTest::addColumn<TemplatePolicy>("policy");
    QTest::addColumn<bool>("scripts");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // The defaults fit the common case, a policy error without scripts. A row that expects another
    // code has to spell out the scripts argument too, since it comes first.
    const auto row = [](const char *name, const TemplatePolicy &policy, const char *text, const char *message,
                        bool scripts = false, int code = PolicyError) {
        // The row stores its own copy of the policy, so the local policies of this function may go
        // out of scope before the rows run.
        QTest::newRow(name) << policy << scripts << QString::fromUtf8(text) << code << QString::fromUtf8(message);
    };

    TemplatePolicy noLibraries = untrusted();
    // An empty list is not the same as no list: it allows no name of this kind at all.
    noLibraries.allowOnly(TemplatePolicy::Libraries, {});
    row("library not on the list", noLibraries, "{% load quillet_i18ntags %}",
        "Template policy 'untrusted' denies the library 'quillet_i18ntags', line 0, page");
    TemplatePolicy i18nOnly = untrusted();
    i18nOnly.allowOnly(TemplatePolicy::Libraries, {QStringLiteral("quillet_i18ntags")});
    // Each word after "load" counts as a library name, so "i18n" is refused first, although the
    // library at the end of the tag is on the list.
    row("every word of load x from lib", i18nOnly, "{% load i18n from quillet_i18ntags %}",
        "Template policy 'untrusted' denies the library 'i18n', line 0, page");
    row("name with path characters", i18nOnly, "x\n{% load ../lib/quillet_i18ntags %}",
        "Template policy 'untrusted' denies the library '../lib/quillet_i18ntags', line 1, page");
    TemplatePolicy i18nDenied = untrusted();
    i18nDenied.deny(TemplatePolicy::Libraries, {QStringLiteral("quillet_i18ntags")});
    row("library denied", i18nDenied, "{% load quillet_i18ntags %}",
        "Template policy 'untrusted' denies the library 'quillet_i18ntags', line 0, page");

    // The scripts throw when they run: the policy's message shows that they did not.
    TemplatePolicy noScripts = untrusted();
    // Only script libraries are restricted here, so the message says "script library" and not
    // "library".
    noScripts.allowOnly(TemplatePolicy::ScriptLibraries, {});
    row("script library from a plug-in path", noScripts, "{% load tripwire %}",
        "Template policy 'untrusted' denies the script library 'tripwire', line 0, page", true);
    // This script lies in the template directory and is reached through the file loader, not
    // through a plug-in path. The same list applies to it.
    row("script library through a template loader", noScripts, "{% load dropped %}",
        "Template policy 'untrusted' denies the script library 'dropped', line 0, page", true);
    TemplatePolicy scriptButNoLibrary = untrusted();
    // A script library has to pass both lists. Being on the script list does not help while the
    // library list is empty, and the message names the list that refused it.
    scriptButNoLibrary.allowOnly(TemplatePolicy::ScriptLibraries, {QStringLiteral("shouting")});
    scriptButNoLibrary.allowOnly(TemplatePolicy::Libraries, {});
    row("allowed script library not on the library list", scriptButNoLibrary, "{% load shouting %}",
        "Template policy 'untrusted' denies the library 'shouting', line 0, page", true);

    TemplatePolicy noLoads = untrusted();
    noLoads.setTemplateLoadsAllowed(false);
    row("include", noLoads, "{% include \"other\" %}",
        "Template policy 'untrusted' denies loading templates ('include'), line 0, page");
    // The name is known only when rendering, yet the tag is refused while compiling, because what
    // is forbidden is loading as such and not one template.
    row("include of a variable", noLoads, "{% include name %}",
        "Template policy 'untrusted' denies loading templates ('include'), line 0, page");
    row("extends", noLoads, "{% extends \"base\" %}",
        "Template policy 'untrusted' denies loading templates ('extends'), line 0, page");
    row("include inside a body", noLoads, "{% if 1 %}\n{% include \"other\" %}{% endif %}",
        "Template policy 'untrusted' denies loading templates ('include'), line 1, page");

    TemplatePolicy noDebug = untrusted();
    noDebug.deny(TemplatePolicy::Tags, {QStringLiteral("debug")});
    row("tag denied", noDebug, "{% debug %}", "Template policy 'untrusted' denies the tag 'debug', line 0, page");
    TemplatePolicy ifOnly = untrusted();
    ifOnly.allowOnly(TemplatePolicy::Tags, {QStringLiteral("if")});
    // "if" is on the list and its body is parsed, so the refusal comes from the "for" inside, two
    // line breaks further down.
    row("tag not on the list", ifOnly, "{% if 1 %}\n\n{% for x in y %}{% endfor %}{% endif %}",
        "Template policy 'untrusted' denies the tag 'for', line 2, page");
    // "nosuch" is not on the list either, but a tag that does not exist is reported as unknown and
    // not as denied, so a typing error is not mistaken for a policy decision.
    row("unknown tag stays unknown", ifOnly, "{% nosuch %}",
        "Invalid block tag on line 0: 'nosuch''. Did you forget to register or load this tag?", false,
        InvalidBlockTagError);
    TemplatePolicy noI18n = untrusted();
    noI18n.deny(TemplatePolicy::Tags, {QStringLiteral("i18n")});
    // Loading the library is allowed here. The tag rule applies to whatever libraries a template
    // brings in, not only to the default ones.
    row("tag of a loaded library", noI18n, "{% load quillet_i18ntags %}{% i18n \"x\" %}",
        "Template policy 'untrusted' denies the tag 'i18n', line 0, page");

    TemplatePolicy noSafe = untrusted();
    noSafe.deny(TemplatePolicy::Filters, {QStringLiteral("safe")});
    // Each filter of a chain is checked on its own: "lower" passes and "safe" is refused. The next
    // two rows reach the same check through a tag and a condition.
    row("filter", noSafe, "{{ x|lower|safe }}", "Template policy 'untrusted' denies the filter 'safe', line 0, page");
    row("filter in the filter tag", noSafe, "{% filter safe %}x{% endfilter %}",
        "Template policy 'untrusted' denies the filter 'safe', line 0, page");
    row("filter in a condition", noSafe, "{% if x|safe %}{% endif %}",
        "Template policy 'untrusted' denies the filter 'safe', line 0, page");
    TemplatePolicy noFilters = untrusted();
    noFilters.allowOnly(TemplatePolicy::Filters, {});
    row("unknown filter stays unknown", noFilters, "{{ x|nosuch }}", "Unknown filter: nosuch, line 0, page", false,
        UnknownFilterError);

    // Without a name there is nothing to quote, so the message begins in a different way.
    TemplatePolicy unnamed;
    unnamed.deny(TemplatePolicy::Tags, {QStringLiteral("debug")});
    row("policy without a name", unnamed, "{% debug %}", "The template policy denies the tag 'debug', line 0, page");
}

void TestPolicy::denials()
{
    QFETCH(TemplatePolicy, policy);
    QFETCH(bool, scripts);
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, message);

    Fixture f(policy, scripts);
    // Nothing is rendered here: each denial in the table has to show as soon as the template is
    // compiled.
    const Template t = f.engine.newTemplate(text, QStringLiteral("page"));
    QCOMPARE(t->errorString(), message);
    QCOMPARE(int(t->error()), code);
}

void TestPolicy::allowed_data()
{
    QTest::addColumn<TemplatePolicy>("policy");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Uses one feature of each kind that a policy can restrict: a compiled library, a script
    // library with its filter, an include, the filter "safe" and several tags.
    const QString everything = QStringLiteral(
        "{% load quillet_i18ntags shouting %}{% i18n \"hi\" %} {{ \"a\"|shout }} {% include \"other\" %} "
        "{{ \"<b>\"|safe }}{% with v=\"x\" %}{% debug %}{% endwith %}");
    // In order: "hi" from i18n, "A!" from shout, the included template, the unescaped "<b>", and
    // the line that debug writes for v.
    const QString everythingOutput = QStringLiteral("hi A! [other] <b>v = x\n");
    QTest::newRow("default policy") << TemplatePolicy() << everything << everythingOutput;
    QTest::newRow("named, unrestricted") << untrusted() << everything << everythingOutput;

    TemplatePolicy narrow = untrusted();
    // "shouting" is named for both kinds, because a script library has to be on each list that is
    // restricted.
    narrow.allowOnly(TemplatePolicy::Libraries, {QStringLiteral("shouting")});
    narrow.allowOnly(TemplatePolicy::ScriptLibraries, {QStringLiteral("shouting")});
    // "load" is a tag like any other, so a list of tags that leaves it out also stops templates
    // from loading libraries.
    narrow.allowOnly(TemplatePolicy::Tags, {QStringLiteral("load"), QStringLiteral("if")});
    narrow.allowOnly(TemplatePolicy::Filters, {QStringLiteral("shout"), QStringLiteral("upper")});
    narrow.setTemplateLoadsAllowed(false);
    QTest::newRow("what a narrow policy names") << narrow
                                                << QStringLiteral("{% load shouting %}{% if 1 %}{{ \"a\"|shout|upper }}"
                                                                  "{% endif %}")
                                                << QStringLiteral("A!");
    // Opening a default library again is no new capability.
    QTest::newRow("default library loaded again")
        << narrow << QStringLiteral("{% load quillet_defaulttags %}{% if 1 %}y{% endif %}") << QStringLiteral("y");
}

void TestPolicy::allowed()
{
    QFETCH(TemplatePolicy, policy);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    Fixture f(policy, true);
    const Template t = f.engine.newTemplate(text, QStringLiteral("page"));
    // Compile errors are checked first, and the error code again after rendering, since some
    // failures, such as a missing include, only appear then.
    QCOMPARE(t->errorString(), QString());
    QCOMPARE(f.render(t), expected);
    QCOMPARE(t->error(), NoError);
}

void TestPolicy::defaultLibraryScript()
{
    // A script among the default libraries is refused like one a template loads: nothing of it runs, and every
    // template fails until the application allows it or drops it.
    TemplatePolicy policy = untrusted();
    policy.allowOnly(TemplatePolicy::ScriptLibraries, {});
    Fixture f(policy, true);
    // The library is only named here. The refusal shows when a template is created, and it has no
    // line or template name because no tag asked for the library.
    f.engine.addDefaultLibrary(QStringLiteral("tripwire"));
    // The second round shows that the refusal lasts: a first failed attempt must not leave the
    // script library in place or count as loaded.
    for (int i = 0; i < 2; ++i) {
        const Template t = f.engine.newTemplate(QStringLiteral("x"), QStringLiteral("page"));
        QCOMPARE(t->errorString(), QStringLiteral("Template policy 'untrusted' denies the script library 'tripwire'"));
        QCOMPARE(t->error(), PolicyError);
    }
}

void TestPolicy::templateLoaders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");

    // A template held by a loader the policy leaves out is reported just like one that does not
    // exist, so the message does not give away that it is there.
    const QString notFound = QStringLiteral("'include' could not load 'secret': Template not found, secret");
    QTest::newRow("allowed loader") << QStringLiteral("{% include \"other\" %}") << QVariantHash()
                                    << QStringLiteral("[other]") << QString();
    // The text before the failed include is still written. The failure shows in the template's
    // error string and does not discard the output.
    QTest::newRow("other loader") << QStringLiteral("a{% include \"secret\" %}") << QVariantHash()
                                  << QStringLiteral("a") << notFound;
    QTest::newRow("other loader, name from the context")
        << QStringLiteral("{% include name %}") << QVariantHash{{QStringLiteral("name"), QStringLiteral("secret")}}
        << QString() << notFound;
    // The fragment part after # stays in the message, and naming a fragment is no way around the
    // loader list.
    QTest::newRow("other loader, fragment")
        << QStringLiteral("{% include \"secret#card\" %}") << QVariantHash() << QString()
        << QStringLiteral("'include' could not load 'secret#card': Template not found, secret#card");
    QTest::newRow("other loader, extends")
        << QStringLiteral("{% extends name %}") << QVariantHash{{QStringLiteral("name"), QStringLiteral("secret")}}
        << QString() << QStringLiteral("'extends' could not load 'secret': Template not found, secret");
}

void TestPolicy::templateLoaders()
{
    QFETCH(QString, text);
    QFETCH(QVariantHash, values);
    QFETCH(QString, output);
    QFETCH(QString, error);

    Fixture f(TemplatePolicy{});
    auto secrets = QSharedPointer<InMemoryTemplateLoader>::create();
    secrets->setTemplate(QStringLiteral("secret"), QStringLiteral("S{% partialdef card %}C{% endpartialdef %}"));
    // The engine knows this loader but the policy set below lists only the one in memory, which is
    // the difference the rows test.
    f.engine.addTemplateLoader(secrets);
    TemplatePolicy policy = untrusted();
    policy.setTemplateLoaders({f.memory});
    f.engine.setTemplatePolicy(policy);

    const Template t = f.engine.newTemplate(text, QStringLiteral("page"));
    // Compiling succeeds in every row, even for a fixed name, because loaders are asked only when
    // the template is rendered.
    QCOMPARE(t->errorString(), QString());
    QCOMPARE(f.render(t, values), output);
    QCOMPARE(t->errorString(), error);
    // The application itself still loads through every loader.
    QCOMPARE(f.render(f.engine.loadByName(QStringLiteral("secret"))), QStringLiteral("S"));
}

void TestPolicy::loadsDeniedThroughTheEngine()
{
    Fixture f(TemplatePolicy{});
    TemplatePolicy policy = untrusted();
    policy.setTemplateLoadsAllowed(false);
    // The policy is passed for this one call, while the engine's own policy stays unrestricted.
    // The result is a template that carries the error, not a null pointer.
    const Template denied = f.engine.loadByName(QStringLiteral("other"), policy);
    QCOMPARE(denied->error(), PolicyError);
    QCOMPARE(denied->errorString(), QStringLiteral("Template policy 'untrusted' denies loading templates"));

    // A loader that is gone allows nothing, rather than leaving the list empty and so unrestricted.
    TemplatePolicy gone = untrusted();
    // The temporary list holds the only shared pointer to this loader, so the loader is gone once
    // the statement ends.
    gone.setTemplateLoaders({QSharedPointer<InMemoryTemplateLoader>::create()});
    QVERIFY(gone.restrictsTemplateLoaders());
    QCOMPARE(f.engine.loadByName(QStringLiteral("other"), gone)->errorString(),
             QStringLiteral("Template not found, other"));
    // Lifting the restriction explicitly is what brings the engine's loaders back, as the next
    // check shows.
    gone.allowAllTemplateLoaders();
    QCOMPARE(f.engine.loadByName(QStringLiteral("other"), gone)->error(), NoError);
}

void TestPolicy::objectProperties_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("limited");
    QTest::addColumn<QString>("unlimited");

    // The template text doubles as the row name. Each row gives the output under the limiting
    // policy first and without limits second.
    const auto row = [](const char *text, const char *limited, const char *unlimited) {
        QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(limited) << QString::fromUtf8(unlimited);
    };
    row("{{ person.name }}", "Ada", "Ada");
    row("{{ person.secret }}", "", "s3cret");
    // objectName is declared by QObject and not named in the policy, so being inherited does not
    // make it visible. Dynamic properties and enum keys in the next rows are hidden in the same
    // way.
    row("{{ person.objectName }}", "", "p1");
    row("{{ person.extra }}", "", "dyn");
    row("{{ person.Green }}", "", "1");
    // "children" is named in the policy, so the loop runs once for the single child, but the limit
    // applies to that child as well.
    row("{% for c in person.children %}{{ c.name }}{{ c.secret }}{% endfor %}", "Ada", "Adas3cret");
    // An object shows what is allowed for its own class together with what is allowed for its base
    // class: badge through Employee and name through Person.
    row("{{ employee.name }} {{ employee.badge }} {{ employee.secret }}", "Ada 7 ", "Ada 7 s3cret");
    // This object is a plain QObject, a class the policy says nothing about. Once any class is
    // limited, such objects show nothing.
    row("{{ other.objectName }}", "", "o");
    row("{% if person.secret %}shown{% endif %}", "", "shown");
    // The limit also holds inside an included template.
    row("{% include \"objects\" %}", "", "s3cret");
}

void TestPolicy::objectProperties()
{
    QFETCH(QString, text);
    QFETCH(QString, limited);
    QFETCH(QString, unlimited);

    Person person;
    person.setObjectName(QStringLiteral("p1"));
    // "extra" is not a declared property, so this creates a dynamic one on the object.
    person.setProperty("extra", QStringLiteral("dyn"));
    // Owned by person and deleted with it. It is the one entry that the row looping over
    // person.children finds.
    new Person(&person);
    Employee employee;
    QObject other;
    other.setObjectName(QStringLiteral("o"));
    const QVariantHash values{{QStringLiteral("person"), QVariant::fromValue(&person)},
                              {QStringLiteral("employee"), QVariant::fromValue(&employee)},
                              {QStringLiteral("other"), QVariant::fromValue(&other)}};

    Fixture f(TemplatePolicy{});
    f.memory->setTemplate(QStringLiteral("objects"), QStringLiteral("{{ person.secret }}"));
    const Template t = f.engine.newTemplate(text, QStringLiteral("page"));
    // The unlimited output comes first, to show that each value really is there before the policy
    // hides it.
    QCOMPARE(f.render(t, values), unlimited);

    // Read as each render starts, so the same template shows less once the policy limits objects.
    TemplatePolicy policy = untrusted();
    // Classes are given by name. "children" is a lookup that templates offer for QObjects, and it
    // has to be named like a property.
    policy.allowObjectProperties(QStringLiteral("Person"), {QStringLiteral("name"), QStringLiteral("children")});
    policy.allowObjectProperties(QStringLiteral("Employee"), {QStringLiteral("badge")});
    f.engine.setTemplatePolicy(policy);
    QCOMPARE(f.render(t, values), limited);
    // A hidden property reads as empty and is not an error, so a template that mentions one still
    // renders.
    QCOMPARE(t->error(), NoError);
    // The limit ends with the render: the application's own lookups see everything.
    QCOMPARE(MetaType::lookup(values.value(QStringLiteral("person")), QStringLiteral("secret")).toString(),
             QStringLiteral("s3cret"));
}

void TestPolicy::valueSemantics()
{
    TemplatePolicy a = untrusted();
    a.allowOnly(TemplatePolicy::Tags, {QStringLiteral("if"), QStringLiteral("for")});
    // Denying a name leaves the list alone: "for" is still returned by allowed() below, although
    // isAllowed() refuses it.
    a.deny(TemplatePolicy::Tags, {QStringLiteral("for")});
    QVERIFY(a.isAllowed(TemplatePolicy::Tags, QStringLiteral("if")));
    QVERIFY(!a.isAllowed(TemplatePolicy::Tags, QStringLiteral("for"))); // deny wins over the list
    QVERIFY(!a.isAllowed(TemplatePolicy::Tags, QStringLiteral("with")));
    QVERIFY(a.isAllowed(TemplatePolicy::Filters, QStringLiteral("upper"))); // kinds are separate
    // The names come back sorted, not in the order they were given.
    QCOMPARE(a.allowed(TemplatePolicy::Tags), (QStringList{QStringLiteral("for"), QStringLiteral("if")}));

    TemplatePolicy b = a;
    // Removes only the list of allowed tags. The denied names are kept apart from it and still
    // apply.
    b.allowAll(TemplatePolicy::Tags);
    QVERIFY(!b.isRestricted(TemplatePolicy::Tags));
    QVERIFY(b.isAllowed(TemplatePolicy::Tags, QStringLiteral("with")));
    QVERIFY(!b.isAllowed(TemplatePolicy::Tags, QStringLiteral("for"))); // denied names stay denied
    // The copy changed alone.
    QVERIFY(a.isRestricted(TemplatePolicy::Tags));
    QVERIFY(!a.isAllowed(TemplatePolicy::Tags, QStringLiteral("with")));

    // The engine keeps a copy: changing the application's policy afterwards does not reach it.
    Engine engine;
    engine.setTemplatePolicy(a);
    a.setName(QStringLiteral("changed"));
    QCOMPARE(engine.templatePolicy().name(), QStringLiteral("untrusted"));
}

void TestPolicy::sharedAcrossThreads()
{
    // One policy value, copied into engines that compile on several threads at once.
    TemplatePolicy policy = untrusted();
    // Set before any thread starts. The threads only read this policy, so they need no lock around
    // it.
    policy.deny(TemplatePolicy::Filters, {QStringLiteral("safe")});
    constexpr int threadCount = 4;
    // Sized before the threads start and never resized, so each thread can write to its own
    // element without a lock.
    std::vector<QString> errors(threadCount);
    // std::thread, whose join ThreadSanitizer sees (a QThread's happens inside Qt).
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        // The index is captured by value because the loop goes on changing i while the threads
        // run.
        threads.emplace_back([&policy, &errors, i] {
            Engine engine;
            engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
            engine.setTemplatePolicy(policy);
            // Compiling again and again makes it likely that the threads overlap. Only the last
            // message of each thread is kept.
            for (int n = 0; n < 20; ++n)
                errors[size_t(i)] = engine.newTemplate(QStringLiteral("{{ x|safe }}"), QStringLiteral("t"))->errorString();
        });
    }
    // All threads are joined before the first comparison. QCOMPARE returns from the function on
    // failure, and destroying a std::thread that is not joined ends the program.
    for (std::thread &thread : threads)
        thread.join();
    for (const QString &error : errors)
        QCOMPARE(error, QStringLiteral("Template policy 'untrusted' denies the filter 'safe', line 0, t"));
}

// Runs with a QCoreApplication and no GUI. The included moc output covers Person, Employee and
// TestPolicy, whose properties and slots are found through it.
QTEST_GUILESS_MAIN(TestPolicy)
#include "tst_policy.moc"
