// Tests of the engine: settings, template creation and the search and caching of tag libraries.
#include "engine/engine_p.h"
#include "engine/scriptablelibrarycontainer_p.h"
#include "scriptabletags/scriptabletaglibrary.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/exception.h>
#include <quillet/filter.h>
#include <quillet/node.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLibrary>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPluginLoader>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

using namespace Quillet;

namespace
{

// Only joins strings, so a case directory that does not exist, such as "nosuchdir", still gives a
// usable path for the not-found cases.
QString fixtureDir(const QString &caseDir)
{
    return QStringLiteral(QUILLET_ENGINE_FIXTURE_DIR "/") + caseDir;
}

// The loader side of the engine, answering with fixed results and counting calls.
class FakeLoader : public AbstractTemplateLoader
{
public:
    // The defaults describe a loader that claims it can load anything but then hands back a null
    // Template and an empty media answer.
    explicit FakeLoader(bool canLoad = true, Template result = {},
                        std::pair<QString, QString> media = {})
        : m_canLoad(canLoad)
        , m_result(result)
        , m_media(std::move(media))
    {
    }

    // The call is recorded before the fixed result is returned, so a null result still shows up in
    // loadCalls.
    Template loadByName(const QString &name, const Engine *) const override
    {
        loadCalls << name;
        return m_result;
    }
    std::pair<QString, QString> getMediaUri(const QString &fileName) const override
    {
        mediaCalls << fileName;
        return m_media;
    }
    // Being asked here is not recorded. A loader that declines therefore leaves loadCalls empty,
    // which tells declining apart from returning null.
    bool canLoadTemplate(const QString &) const override { return m_canLoad; }

    // The overridden methods are const, so the call records have to be mutable.
    mutable QStringList loadCalls;
    mutable QStringList mediaCalls;

private:
    bool m_canLoad;
    Template m_result;
    std::pair<QString, QString> m_media;
};

// Answers every media question with the file name under one directory, the
// way a careless loader would.
class AnyMediaLoader : public FakeLoader
{
public:
    explicit AnyMediaLoader(const QString &dir)
        : m_dir(dir)
    {
    }
    // Both parts of the answer are non-empty for any non-empty file name, whether or not such a
    // file exists. An unwanted name therefore has to be stopped by the engine before it asks,
    // because this loader never refuses one.
    std::pair<QString, QString> getMediaUri(const QString &fileName) const override
    {
        mediaCalls << fileName;
        return {m_dir, fileName};
    }

private:
    QString m_dir;
};

// A factory that can be registered and destroyed but creates no nodes, since getNode() returns
// null. Templates in these tests must not use its tags. Its lifetime is watched from outside
// through QPointer.
class CountedFactory : public AbstractNodeFactory
{
public:
    Node *getNode(const QString &, Parser *) const override { return nullptr; }
    void setEngine(Engine *) override
    {
        // The flag is copied from CountingScriptLibrary when the factory is made, so it has to be
        // set there before the library is loaded.
        if (throwFromSetEngine)
            throw Exception(TagSyntaxError, QStringLiteral("factory refused the engine"));
    }
    bool throwFromSetEngine = false;
};

// Counts its living objects, so that a test can tell both a leak and a deletion that came too
// early. The input passes through unchanged.
class CountedFilter : public Filter
{
public:
    CountedFilter() { ++alive; }
    ~CountedFilter() override { --alive; }
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override { return input; }
    // One counter for the whole process. Tests compare it with a value taken earlier instead of
    // with zero, so filters left by another test do not matter.
    static int alive;
};
int CountedFilter::alive = 0;

// Stands in for the script runner: records which files it was asked to run
// and hands out one fresh factory and filter per call.
class CountingScriptLibrary : public ScriptableTagLibrary
{
public:
    using ScriptableTagLibrary::ScriptableTagLibrary;

    // Logs the file name before it may throw, so failed runs are counted too. With aliasFactory
    // one object is entered under two names, "tag" and "alias", and whoever deletes the table's
    // contents must then delete that object once, not once per name.
    QHash<QString, AbstractNodeFactory *> factoryTable(const QString &name) override
    {
        factoryCalls << name;
        if (throwFromFactories)
            throw Exception(TagSyntaxError, QStringLiteral("factory script failed"));
        auto *factory = new CountedFactory;
        factory->throwFromSetEngine = throwFromSetEngine;
        factories << factory;
        if (aliasFactory)
            return {{QStringLiteral("tag"), factory}, {QStringLiteral("alias"), factory}};
        return {{QStringLiteral("tag"), factory}};
    }
    // The engine asks for this table after factoryTable(), so a throw here happens when a new
    // factory already exists and nobody else has taken it.
    QHash<QString, Filter *> filterTable(const QString &name) override
    {
        filterCalls << name;
        if (throwFromFilters)
            throw Exception(TagSyntaxError, QStringLiteral("filter script failed"));
        return {{QStringLiteral("filter"), new CountedFilter}};
    }

    QStringList factoryCalls;
    QStringList filterCalls;
    // Each QPointer turns null when its factory is deleted, which lets tests check destruction
    // without touching freed memory. Runs that threw from factoryTable() add no entry.
    QList<QPointer<AbstractNodeFactory>> factories;
    bool throwFromFactories = false;
    bool throwFromFilters = false;
    bool aliasFactory = false;
    bool throwFromSetEngine = false;
};

// Puts the counting library where the engine keeps its own script tag library, so no script is
// really run. The pointer is simply overwritten, so call this before the engine has created one of
// its own and before the first load that should be counted.
CountingScriptLibrary *installCountingScriptLibrary(Engine *engine)
{
    auto *library = new CountingScriptLibrary(engine);
    EnginePrivate::get(engine)->m_scriptableTagLibrary = library;
    return library;
}

// The root object's name of the plug-in cached under @p name.
QString loadedPluginId(Engine *engine, const QString &name)
{
    // value() gives a default handle for a name that is not cached, and its null instance leads to
    // an empty string. An empty result therefore means "not loaded by this engine", and asking
    // does not start a search.
    const PluginHandle handle = EnginePrivate::get(engine)->m_libraries.value(name);
    return handle.instance ? handle.instance->objectName() : QString();
}

// QHash has no fixed order, so the keys are sorted before they are compared with a literal list.
QStringList sortedKeys(const QHash<QString, PluginHandle> &cache)
{
    QStringList keys = cache.keys();
    keys.sort();
    return keys;
}

// The debug output of "orbit.quillet", while notFoundLogsWhereItLooked() collects it.
QStringList s_debugMessages;
// qInstallMessageHandler() takes a plain function pointer, which can carry no state of its own, so
// the messages go to a list at namespace level.
void collectDebugMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Whatever does not match is dropped, not passed to the previous handler. Keep the time this
    // handler is installed short.
    if (type == QtDebugMsg && qstrcmp(context.category, "orbit.quillet") == 0)
        s_debugMessages.append(message);
}

// Default libraries are loaded for each compilation whatever the template says, so tests that have
// no plug-ins for them must empty the list first.
void removeAllDefaultLibraries(Engine *engine)
{
    for (const QString &name : engine->defaultLibraries())
        engine->removeDefaultLibrary(name);
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in "_data" supplies the rows for the
// slot of the same name without that ending. Engines are local to the tests. What outlives a test
// is the filter count, the collected debug messages and the plug-in files loaded into the process.
class TestEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialState();
    void pluginPathOperations();
    void defaultLibraryOperations();
    void mediaUri_data();
    void mediaUri();

    void loadByNameAsksLoadersInOrder();
    void loadByNameNotFound_data();
    void loadByNameNotFound();
    void newTemplateNamesBeforeCompiling();
    void smartTrimIsFixedAtCreation();
    void missingDefaultLibraryFailsEveryCompilation();
    void notFoundLogsWhereItLooked();

    void pluginSearch_data();
    void pluginSearch();
    void pluginPathForms_data();
    void pluginPathForms();
    void pluginCacheNeedsNoSearch();
    void laterEnginesSeeDirectoryChanges();
    void threadsLoadPluginsAtOnce();
    void scriptableTagsNameIsNull();
    void loadDefaultLibrariesOneAtATime();
    void compilesThroughPluginLibraries();

    void scriptLibraryTakesPrecedence();
    void scriptLibraryInPluginDirectoryItself();
    void scriptLibraryRunsOnEveryLoad();
    void scriptLibraryThroughLoader_data();
    void scriptLibraryThroughLoader();
    void scriptLibraryNameMustBePlain_data();
    void scriptLibraryNameMustBePlain();
    void defaultScriptLibraryIsClearedEveryTime();
    void scriptErrorsPropagate();
    void engineKeepsReceivedObjectsAlive();
    void compilationDeletesEachFactoryOnce_data();
    void compilationDeletesEachFactoryOnce();

    void containerClear();
};

void TestEngine::initialState()
{
    Engine engine;
    QCOMPARE(engine.metaObject()->className(), "Quillet::Engine");
    QCOMPARE(engine.defaultLibraries(),
             QStringList({QStringLiteral("quillet_defaulttags"), QStringLiteral("quillet_loadertags"),
                          QStringLiteral("quillet_defaultfilters")}));
    // The last path is where the library file itself was loaded from, not a
    // directory fixed at configure time: here the build's lib directory.
    QCOMPARE(engine.pluginPaths(), QCoreApplication::libraryPaths() << QStringLiteral(QUILLET_BUILD_LIB_DIR));
    QVERIFY(engine.templateLoaders().isEmpty());
    QVERIFY(!engine.smartTrimEnabled());
    engine.setSmartTrimEnabled(true);
    QVERIFY(engine.smartTrimEnabled());
}

// Fixes the rules for the path list: setting replaces it, adding puts the path in front without
// looking for duplicates, and removing takes out each equal entry. Here {/a, /p} becomes {/p, /a,
// /p} after adding /p, and {/a} after removing it once.
void TestEngine::pluginPathOperations()
{
    Engine engine;
    const QString a = QStringLiteral("/a"), p = QStringLiteral("/p");
    engine.setPluginPaths({a, p});
    engine.addPluginPath(p);
    QCOMPARE(engine.pluginPaths(), QStringList({p, a, p}));
    engine.removePluginPath(p);
    QCOMPARE(engine.pluginPaths(), QStringList({a}));
    engine.removePluginPath(QStringLiteral("/A")); // case-sensitive
    QCOMPARE(engine.pluginPaths(), QStringList({a}));
    engine.setPluginPaths({});
    QVERIFY(engine.pluginPaths().isEmpty());
}

// Unlike plug-in paths, a new default library goes to the end. Duplicates are kept, and one
// removal drops them all: the initial three names plus a second "quillet_defaulttags" shrink to
// the last two of the initial names.
void TestEngine::defaultLibraryOperations()
{
    Engine engine;
    const QStringList initial = engine.defaultLibraries();
    engine.addDefaultLibrary(QStringLiteral("quillet_defaulttags"));
    QCOMPARE(engine.defaultLibraries(), initial + QStringList{QStringLiteral("quillet_defaulttags")});
    engine.removeDefaultLibrary(QStringLiteral("quillet_defaulttags"));
    QCOMPARE(engine.defaultLibraries(), initial.mid(1));
    // Names are compared with regard to case, so this removal finds nothing and the list stays as
    // it was.
    engine.removeDefaultLibrary(QStringLiteral("QUILLET_LOADERTAGS"));
    QCOMPARE(engine.defaultLibraries(), initial.mid(1));
}

using MediaAnswers = QList<std::pair<QString, QString>>;

// The rows fix when the search among loaders stops: at the first answer whose second part, the
// file name, is not empty. The prefix plays no part in that decision.
void TestEngine::mediaUri_data()
{
    QTest::addColumn<MediaAnswers>("answers");
    QTest::addColumn<QString>("expectedFirst");
    QTest::addColumn<QString>("expectedSecond");
    QTest::addColumn<int>("loadersAsked");

    QTest::newRow("no loaders") << MediaAnswers{} << QString() << QString() << 0;
    // When no loader knows the file, the last answer comes back as it is, prefix included. A
    // caller must test the second part, because a non-empty first part does not mean that
    // something was found.
    QTest::newRow("both empty names: last answer")
        << MediaAnswers{{QStringLiteral("/a/"), QString()}, {QStringLiteral("/b/"), QString()}}
        << QStringLiteral("/b/") << QString() << 2;
    QTest::newRow("first answer wins")
        << MediaAnswers{{QStringLiteral("/a/"), QStringLiteral("x.png")}, {QStringLiteral("/b/"), QStringLiteral("y.png")}}
        << QStringLiteral("/a/") << QStringLiteral("x.png") << 1;
    QTest::newRow("name without prefix stops")
        << MediaAnswers{{QString(), QStringLiteral("x.png")}, {QStringLiteral("/b/"), QStringLiteral("y.png")}}
        << QString() << QStringLiteral("x.png") << 1;
    QTest::newRow("second answers")
        << MediaAnswers{{QString(), QString()}, {QStringLiteral("/b/"), QStringLiteral("y.png")}}
        << QStringLiteral("/b/") << QStringLiteral("y.png") << 2;
}

void TestEngine::mediaUri()
{
    // The alias keeps the comma of std::pair out of the macro call, where the preprocessor would
    // take it for a separator between arguments.
    QFETCH(MediaAnswers, answers);
    QFETCH(QString, expectedFirst);
    QFETCH(QString, expectedSecond);
    QFETCH(int, loadersAsked);

    Engine engine;
    QList<QSharedPointer<FakeLoader>> loaders;
    for (const auto &answer : answers) {
        loaders << QSharedPointer<FakeLoader>::create(true, Template(), answer);
        engine.addTemplateLoader(loaders.last());
    }
    const auto uri = engine.mediaUri(QStringLiteral("img.png"));
    QCOMPARE(uri.first, expectedFirst);
    QCOMPARE(uri.second, expectedSecond);
    // Loaders up to and including the one that answered are asked exactly once, and those behind
    // it not at all. With two loaders and loadersAsked 1 the expected counts are 1 and 0.
    for (int i = 0; i < loaders.size(); ++i)
        QCOMPARE(loaders.at(i)->mediaCalls.size(), i < loadersAsked ? 1 : 0);
}

// Shows both ways in which a loader is passed over: it can say that it cannot load the name, or
// say that it can and return null. The first non-null template ends the search.
void TestEngine::loadByNameAsksLoadersInOrder()
{
    Engine engine;
    const Template found(new TemplateImpl(&engine, nullptr));
    // Agrees to load but has no template to give. The engine must treat the null result as "go
    // on", not as the final answer.
    auto returnsNull = QSharedPointer<FakeLoader>::create(true);
    // Holds a valid template on purpose. If the engine skipped canLoadTemplate(), this one would
    // be returned instead of the expected one.
    auto declines = QSharedPointer<FakeLoader>::create(false, Template(new TemplateImpl(&engine, nullptr)));
    auto answers = QSharedPointer<FakeLoader>::create(true, found);
    auto neverReached = QSharedPointer<FakeLoader>::create(true, Template(new TemplateImpl(&engine, nullptr)));
    for (const auto &loader : {returnsNull, declines, answers, neverReached})
        engine.addTemplateLoader(loader);
    engine.addTemplateLoader(answers); // no duplicate check
    QCOMPARE(engine.templateLoaders().size(), 5);

    // Compares the pointers, so the engine has to return the loader's own template and not a copy
    // of it.
    QCOMPARE(engine.loadByName(QStringLiteral("page")), found);
    QCOMPARE(returnsNull->loadCalls, QStringList{QStringLiteral("page")});
    QVERIFY(declines->loadCalls.isEmpty());
    // The loader is registered twice but was called once, because the search ended at its first
    // entry.
    QCOMPARE(answers->loadCalls, QStringList{QStringLiteral("page")});
    QVERIFY(neverReached->loadCalls.isEmpty());
}

void TestEngine::loadByNameNotFound_data()
{
    QTest::addColumn<bool>("withLoaders");
    QTest::addColumn<QString>("name");

    QTest::newRow("no loaders") << false << QStringLiteral("page");
    QTest::newRow("loaders without it") << true << QStringLiteral("page.html");
    QTest::newRow("empty name") << false << QString();
    // The name itself holds place markers. They have to reach the error message unchanged, which
    // would fail if another arg() call ran over the text after the name was put in.
    QTest::newRow("placeholder in name") << true << QStringLiteral("%1 %2");
}

// A failed lookup is reported through the template, not through an exception or a null pointer.
// Callers have to look at error() to notice it.
void TestEngine::loadByNameNotFound()
{
    QFETCH(bool, withLoaders);
    QFETCH(QString, name);

    Engine engine;
    // The default libraries are still listed but can no longer be found. If the engine compiled
    // anything here, the error would be about a missing plug-in library instead of a missing
    // template.
    engine.setPluginPaths({}); // a compilation would fail loudly
    if (withLoaders) {
        engine.addTemplateLoader(QSharedPointer<FakeLoader>::create(true));
        engine.addTemplateLoader(QSharedPointer<FakeLoader>::create(false));
    }
    const Template t = engine.loadByName(name);
    QVERIFY(t);
    QCOMPARE(t->objectName(), name);
    QCOMPARE(t->error(), TagSyntaxError);
    QCOMPARE(t->errorString(), QStringLiteral("Template not found, ") + name);
    QCOMPARE(t->engine(), &engine);
    QVERIFY(t->nodeList().isEmpty());
    // Without a QObject parent the template's lifetime depends on the Template pointers alone, and
    // the engine does not delete it a second time.
    QVERIFY(!t->parent());
}

// The message of a compile error ends with the template's name. That works only if newTemplate()
// sets the name before it compiles the text, so the order of the two steps matters.
void TestEngine::newTemplateNamesBeforeCompiling()
{
    Engine engine;
    removeAllDefaultLibraries(&engine);
    const Template t = engine.newTemplate(QStringLiteral("{{ }}"), QStringLiteral("t"));
    QVERIFY(t);
    QVERIFY(!t->parent());
    QCOMPARE(t->engine(), &engine);
    QCOMPARE(t->error(), EmptyVariableError);
    QCOMPARE(t->errorString(), QStringLiteral("Empty variable before \"\", line 0, t"));

    // An empty text is a valid template and compiles without error, unlike the empty variable
    // above.
    const Template empty = engine.newTemplate(QString(), QStringLiteral("e"));
    QCOMPARE(empty->objectName(), QStringLiteral("e"));
    QCOMPARE(empty->error(), NoError);
}

// A template takes over the smart trim setting when newTemplate() creates it and keeps it for
// later compilations. Changing the engine's setting affects new templates only.
void TestEngine::smartTrimIsFixedAtCreation()
{
    const QString text = QStringLiteral("a\n{# note #}\nb");
    Engine engine;
    removeAllDefaultLibraries(&engine);
    Context context;

    const Template before = engine.newTemplate(text, QStringLiteral("before"));
    engine.setSmartTrimEnabled(true);
    const Template after = engine.newTemplate(text, QStringLiteral("after"));
    // Created while smart trim is on, yet it renders untrimmed below: the placeholder for a
    // missing template does not take over the setting.
    const Template notFound = engine.loadByName(QStringLiteral("missing"));
    // Compiles again after the engine's setting has changed. The template must still use the value
    // it was created with, so the result stays untrimmed.
    before->setContent(text);
    notFound->setContent(text);

    // The text has a comment alone on its line. Untrimmed, the comment vanishes but both line
    // breaks stay, which gives "a\n\nb". With smart trim one of the breaks goes with it, which
    // gives "a\nb".
    QCOMPARE(before->render(&context), QStringLiteral("a\n\nb"));
    QCOMPARE(after->render(&context), QStringLiteral("a\nb"));
    QCOMPARE(notFound->render(&context), QStringLiteral("a\n\nb"));
}

// Even a text without any tag fails while a default library is missing. The error names the first
// library of the list that cannot be found, so taking the names out from the front brings up the
// next one each time, until the list is empty and the text compiles.
void TestEngine::missingDefaultLibraryFailsEveryCompilation()
{
    Engine engine;
    engine.setPluginPaths({});
    for (const QString &name : engine.defaultLibraries()) {
        const Template t = engine.newTemplate(QStringLiteral("text"), QStringLiteral("t"));
        QCOMPARE(t->error(), TagSyntaxError);
        QCOMPARE(t->errorString(), QStringLiteral("Plugin library '%1' not found.").arg(name));
        // A failed compilation leaves no partial node list behind.
        QVERIFY(t->nodeList().isEmpty());
        engine.removeDefaultLibrary(name);
    }
    const Template t = engine.newTemplate(QStringLiteral("text"), QStringLiteral("t"));
    QCOMPARE(t->error(), NoError);
}

void TestEngine::notFoundLogsWhereItLooked()
{
    Engine engine;
    // A directory with a file of the name that is not a plug-in, and one that does not exist: both were looked at.
    const QString junk = fixtureDir(QStringLiteral("junk"));
    const QString missing = QStringLiteral("/nonexistent/plugins");
    engine.setPluginPaths({junk, missing});
    // The subdirectory is appended to both paths, even to the one that does not exist, because the
    // list tells where a library would have been looked for.
    const QStringList searched{junk + QStringLiteral("/orbit6/quillet"), missing + QStringLiteral("/orbit6/quillet")};
    QCOMPARE(engine.librarySearchPaths(), searched);

    s_debugMessages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("orbit.quillet.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(collectDebugMessage);
    // The checks below return from the function when they fail. The guard puts back the handler
    // and the filter rules on that way out too, so later tests keep their normal output.
    const auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });
    QVERIFY_THROWS_EXCEPTION(Exception, engine.loadLibrary(QStringLiteral("engtest_lib")));
    // Has to come before constLast(), which must not be called on an empty list.
    QVERIFY(!s_debugMessages.isEmpty());
    // Looks at the last message only, so other debug output of the search, for example about the
    // junk file, may come before it.
    QCOMPARE(s_debugMessages.constLast(),
             QStringLiteral("Tag library 'engtest_lib' not found; searched: ") + searched.join(QStringLiteral(", ")));
}

// The rows fix the search order. Directories are tried in path order, and within one directory
// only the first file that starts with the name is tried, sorted without regard to case. If that
// file is no usable tag library, the search goes on with the next directory, not with the next
// file.
void TestEngine::pluginSearch_data()
{
    QTest::addColumn<QStringList>("caseDirs");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedId"); // empty: not found

    const QString lib = QStringLiteral("engtest_lib");
    QTest::newRow("found") << QStringList{QStringLiteral("first")} << lib << QStringLiteral("first");
    QTest::newRow("path order 1") << QStringList{QStringLiteral("first"), QStringLiteral("second")} << lib
                                  << QStringLiteral("first");
    QTest::newRow("path order 2") << QStringList{QStringLiteral("second"), QStringLiteral("first")} << lib
                                  << QStringLiteral("second");
    QTest::newRow("missing directory skipped")
        << QStringList{QStringLiteral("nosuchdir"), QStringLiteral("second")} << lib << QStringLiteral("second");
    // "engtest" finds the file whose name starts with "engtest_lib", so a short name can match
    // more than the library it was meant for. The cache entry is still made under the name that
    // was asked for.
    QTest::newRow("name is a prefix of the file")
        << QStringList{QStringLiteral("first")} << QStringLiteral("engtest") << QStringLiteral("first");
    QTest::newRow("not a plug-in, next path")
        << QStringList{QStringLiteral("junk"), QStringLiteral("first")} << lib << QStringLiteral("first");
    QTest::newRow("other interface, next path")
        << QStringList{QStringLiteral("other"), QStringLiteral("second")} << lib << QStringLiteral("second");
    // engtest_lib_a.so (no plug-in) sorts before engtest_lib_B.so only without regard to case.
    QTest::newRow("only first file of a directory")
        << QStringList{QStringLiteral("sorted"), QStringLiteral("first")} << lib << QStringLiteral("first");
    // The usable engtest_lib_B file in the same directory is not tried after engtest_lib_a has
    // failed, so nothing is found.
    QTest::newRow("only first file, nothing else") << QStringList{QStringLiteral("sorted")} << lib << QString();
    QTest::newRow("not a plug-in only") << QStringList{QStringLiteral("junk")} << lib << QString();
    QTest::newRow("other interface only") << QStringList{QStringLiteral("other")} << lib << QString();
    QTest::newRow("no such library") << QStringList{QStringLiteral("first")} << QStringLiteral("x") << QString();
    QTest::newRow("no paths") << QStringList{} << lib << QString();
    QTest::newRow("empty name") << QStringList{QStringLiteral("junk")} << QString() << QString();
    QTest::newRow("wildcard name") << QStringList{QStringLiteral("other")} << QStringLiteral("*") << QString();
    // Name filter wildcards in a name that would otherwise match a plug-in.
    QTest::newRow("trailing star") << QStringList{QStringLiteral("first")} << QStringLiteral("engtest_l*") << QString();
    // Run against a directory with a working plug-in. If "?" reached the name filter as a
    // wildcard, it would match the "b" and the library would be found.
    QTest::newRow("question mark") << QStringList{QStringLiteral("first")} << QStringLiteral("engtest_li?") << QString();
    QTest::newRow("character set") << QStringList{QStringLiteral("first")} << QStringLiteral("[e]ngtest_lib")
                                   << QString();
    QTest::newRow("name with path")
        << QStringList{QStringLiteral("second")} << QStringLiteral("../../first/orbit6/quillet/engtest_lib")
        << QString();
}

// An empty expectedId means that the load must throw. Otherwise the root object's name tells from
// which fixture directory the plug-in came, which the returned pointer alone cannot.
void TestEngine::pluginSearch()
{
    QFETCH(QStringList, caseDirs);
    QFETCH(QString, name);
    QFETCH(QString, expectedId);

    Engine engine;
    QStringList paths;
    for (const QString &dir : caseDirs)
        paths << fixtureDir(dir);
    engine.setPluginPaths(paths);

    if (expectedId.isEmpty()) {
        // Written out instead of using QVERIFY_THROWS_EXCEPTION because the error code and the
        // message are checked as well.
        try {
            engine.loadLibrary(name);
            QFAIL("loadLibrary did not throw");
        } catch (const Exception &e) {
            QCOMPARE(e.errorCode(), TagSyntaxError);
            QCOMPARE(e.message(), QStringLiteral("Plugin library '%1' not found.").arg(name));
        }
        // A failed search stores nothing, so a later call with the same name searches again
        // instead of hitting an unusable entry.
        QVERIFY(EnginePrivate::get(&engine)->m_libraries.isEmpty());
        return;
    }

    TagLibraryInterface *library = engine.loadLibrary(name);
    QVERIFY(library);
    QCOMPARE(loadedPluginId(&engine, name), expectedId);
    // The cache holds the same pointer that was returned. It belongs to the engine's plug-in
    // handle, so callers must not delete it.
    QCOMPARE(EnginePrivate::get(&engine)->m_libraries.value(name).library, library);
    QCOMPARE(EnginePrivate::get(&engine)->m_libraries.size(), 1);
}

// A plug-in path can be a root, to which "/orbit6/quillet" is appended, or the library directory
// itself, which is searched as given. The "searched" column holds what librarySearchPaths() must
// report for each path.
void TestEngine::pluginPathForms_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("searched"); // relative to the fixture directory
    QTest::addColumn<QString>("expectedId"); // empty: not found

    const QString first = QStringLiteral("first"), second = QStringLiteral("second");
    const QString firstDir = QStringLiteral("first/orbit6/quillet");
    const QString secondDir = QStringLiteral("second/orbit6/quillet");
    QTest::newRow("root") << QStringList{first} << QStringList{firstDir} << first;
    QTest::newRow("directory itself") << QStringList{firstDir} << QStringList{firstDir} << first;
    // The trailing slash is kept in the reported path. It is not cleaned away.
    QTest::newRow("directory itself, trailing slash")
        << QStringList{firstDir + QLatin1Char('/')} << QStringList{firstDir + QLatin1Char('/')} << first;
    // Both forms can be mixed in one list, and the form has no influence on the order: the first
    // path that yields a library wins.
    QTest::newRow("directory itself, then root")
        << QStringList{secondDir, first} << QStringList{secondDir, firstDir} << second;
    QTest::newRow("root, then directory itself")
        << QStringList{first, secondDir} << QStringList{firstDir, secondDir} << first;
    // A file that is no tag library sends the search on, in either form.
    QTest::newRow("junk directory itself, then directory itself")
        << QStringList{QStringLiteral("junk/orbit6/quillet"), secondDir}
        << QStringList{QStringLiteral("junk/orbit6/quillet"), secondDir} << second;
    // "<fixtures>/first/orbit6" holds only the "quillet" directory, no library.
    QTest::newRow("neither form") << QStringList{QStringLiteral("first/orbit6")}
                                  << QStringList{QStringLiteral("first/orbit6")} << QString();
    // A path that does not exist is shown as a root, where a library would be looked for.
    QTest::newRow("missing") << QStringList{QStringLiteral("nosuchdir")}
                             << QStringList{QStringLiteral("nosuchdir/orbit6/quillet")} << QString();
}

void TestEngine::pluginPathForms()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, searched);
    QFETCH(QString, expectedId);

    // The list is taken by value, so the loop changes a copy and leaves the fetched test data
    // alone.
    const auto inFixtures = [](QStringList dirs) {
        for (QString &dir : dirs)
            dir = fixtureDir(dir);
        return dirs;
    };
    Engine engine;
    engine.setPluginPaths({});
    // addPluginPath() puts each path in front, so the list is walked backwards to end up in its
    // original order. For {first, second}, adding second and then first gives {first, second}.
    for (auto it = paths.crbegin(); it != paths.crend(); ++it)
        engine.addPluginPath(fixtureDir(*it));
    // pluginPaths() returns the paths as they were given. Only librarySearchPaths() shows the
    // resolved directories.
    QCOMPARE(engine.pluginPaths(), inFixtures(paths));
    QCOMPARE(engine.librarySearchPaths(), inFixtures(searched));

    if (expectedId.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(Exception, engine.loadLibrary(QStringLiteral("engtest_lib")));
        return;
    }
    QVERIFY(engine.loadLibrary(QStringLiteral("engtest_lib")));
    QCOMPARE(loadedPluginId(&engine, QStringLiteral("engtest_lib")), expectedId);
}

// The cache belongs to one engine and is keyed by library name. A hit is returned without a look
// at the current plug-in paths, so changing the paths does not switch a library that is already
// loaded.
void TestEngine::pluginCacheNeedsNoSearch()
{
    Engine engine;
    engine.setPluginPaths({fixtureDir(QStringLiteral("first"))});
    TagLibraryInterface *library = engine.loadLibrary(QStringLiteral("engtest_lib"));

    // Later path changes neither search again nor unload what was found.
    engine.setPluginPaths({fixtureDir(QStringLiteral("second"))});
    QCOMPARE(engine.loadLibrary(QStringLiteral("engtest_lib")), library);
    engine.setPluginPaths({});
    QCOMPARE(engine.loadLibrary(QStringLiteral("engtest_lib")), library);
    QCOMPARE(loadedPluginId(&engine, QStringLiteral("engtest_lib")), QStringLiteral("first"));

    // Another engine searches for itself.
    Engine other;
    other.setPluginPaths({fixtureDir(QStringLiteral("second"))});
    // Nothing has been loaded by this engine yet, although the first engine holds a library of the
    // same name.
    QCOMPARE(loadedPluginId(&other, QStringLiteral("engtest_lib")), QString());
    // Both engines now hold a library called "engtest_lib", each with the root object of a
    // different file. Two plug-ins of the same name can be loaded in one process.
    QVERIFY(other.loadLibrary(QStringLiteral("engtest_lib")) != library);
    QCOMPARE(loadedPluginId(&other, QStringLiteral("engtest_lib")), QStringLiteral("second"));
}

// Each engine searches for itself, so what was installed or removed since an
// earlier engine searched is seen by the next one.
void TestEngine::laterEnginesSeeDirectoryChanges()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = tmp.filePath(QStringLiteral("orbit6/quillet/"));
    // Finds the built plug-in by the start of its name, because the rest of the file name depends
    // on the platform and build. If nothing matches, value(0) gives a default QFileInfo and the
    // path is empty, which is checked below.
    const auto pluginFile = [](const QString &caseDir) {
        return QDir(fixtureDir(caseDir) + QStringLiteral("/orbit6/quillet"))
            .entryInfoList({QStringLiteral("engtest_lib*")})
            .value(0)
            .absoluteFilePath();
    };
    const QString first = pluginFile(QStringLiteral("first"));
    const QString second = pluginFile(QStringLiteral("second"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // The copies keep the platform's own library suffix, since a plug-in file has to carry one
    // that the plug-in loader accepts.
    const QString suffix = QLatin1Char('.') + QFileInfo(first).completeSuffix();
    // Makes a new engine on each call, so an answer never comes from an earlier engine's cache.
    // "none" stands for a load that threw.
    const auto found = [&tmp] {
        Engine engine;
        engine.setPluginPaths({tmp.path()});
        try {
            engine.loadLibrary(QStringLiteral("engtest_lib"));
        } catch (const Exception &) {
            return QStringLiteral("none");
        }
        return loadedPluginId(&engine, QStringLiteral("engtest_lib"));
    };

    QCOMPARE(found(), QStringLiteral("none"));
    // The directory exists now but is still empty, a different case from the missing directory
    // before.
    QVERIFY(QDir().mkpath(dir));
    QCOMPARE(found(), QStringLiteral("none"));
    // Installed after a failed search.
    QVERIFY(QFile::copy(second, dir + QStringLiteral("engtest_lib_m") + suffix));
    QCOMPARE(found(), QStringLiteral("second"));
    // A file that sorts first appears, then goes.
    QVERIFY(QFile::copy(first, dir + QStringLiteral("engtest_lib_a") + suffix));
    // "engtest_lib_a" sorts before "engtest_lib_m", so the file copied later is the one that is
    // found. After its removal the older file is found again.
    QCOMPARE(found(), QStringLiteral("first"));
    QVERIFY(QFile::remove(dir + QStringLiteral("engtest_lib_a") + suffix));
    QCOMPARE(found(), QStringLiteral("second"));
    // Removes the directory together with the plug-in file still in it, which brings the search
    // back to where it began.
    QVERIFY(QDir(tmp.filePath(QStringLiteral("orbit6"))).removeRecursively());
    QCOMPARE(found(), QStringLiteral("none"));
}

// Engines on several threads load the standard libraries at the same moment:
// each plug-in file makes one root object, and every engine gets that one.
void TestEngine::threadsLoadPluginsAtOnce()
{
    // Taken from a temporary engine before any thread starts. The threads only read this list.
    const QStringList names = Engine().defaultLibraries();
    constexpr int threadCount = 4;
    // Plug-ins are never unloaded, so only the first instantiation of a file
    // can race; each round deletes the root objects to have them made again.
    constexpr int rounds = 100;

    for (int round = 0; round < rounds; ++round) {
        // The two semaphores work as a starting gate. Each thread releases "ready" once its engine
        // is set up and then blocks on "start". When the main thread has collected four signals,
        // it releases four permits, so the loads begin as close together as possible.
        QSemaphore ready;
        QSemaphore start;
        // Sized before the threads start, so no element moves while they run. Each thread writes
        // only to its own element, which makes a lock unnecessary.
        std::vector<QList<PluginHandle>> loaded(threadCount);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < threadCount; ++i) {
            // The index is captured by value because the loop goes on changing it. The rest is
            // captured by reference and outlives the threads, which are waited for further down.
            threads.emplace_back(QThread::create([&, i] {
                Engine engine;
                engine.setPluginPaths({QStringLiteral(QUILLET_BUILD_LIB_DIR)});
                ready.release();
                start.acquire();
                for (const QString &name : names) {
                    // An exception must not leave the thread function, since it would end the
                    // whole process.
                    try {
                        engine.loadLibrary(name);
                    } catch (const Exception &) {
                        // an unusable handle below tells
                    }
                    // Runs after a failure as well, so position n in each list belongs to
                    // names.at(n). The handle is copied because the thread's engine and its cache
                    // are gone before the main thread reads the result.
                    loaded[i] << EnginePrivate::get(&engine)->m_libraries.value(name);
                }
            }));
            threads.back()->start();
        }
        ready.acquire(threadCount);
        start.release(threadCount);
        // Waiting for each thread ends its writes to "loaded", so the checks below can read it. It
        // also ensures that a failing check does not destroy a thread that is still running.
        for (const auto &thread : threads)
            thread->wait();

        for (int n = 0; n < names.size(); ++n) {
            const PluginHandle &handle = loaded[0].at(n);
            // Checking the first thread's handle is enough, as the others are compared with the
            // same instance next.
            QVERIFY2(handle.isUsable(), qPrintable(names.at(n)));
            for (int i = 1; i < threadCount; ++i)
                QCOMPARE(loaded[i].at(n).instance, handle.instance);
            // The plug-in keeps the root object it made last: a second one,
            // made by a thread that lost the race, shows here.
            const auto pluginInstance = reinterpret_cast<QtPluginInstanceFunction>(
                QLibrary(handle.loader->fileName()).resolve("qt_plugin_instance"));
            // Calls the function that Qt plug-ins export to return their root object. It has to
            // name the object that the engines hold. If two had been made, it would return the
            // later one and the comparison would fail.
            QVERIFY(pluginInstance);
            QCOMPARE(pluginInstance(), handle.instance);
        }
        // All threads share one instance per library, so it is deleted through the first list
        // only. Going through the other lists too would delete it again. The plug-in makes a new
        // root object when it is next asked, which gives the next round a fresh start.
        for (const PluginHandle &handle : std::as_const(loaded[0]))
            delete handle.instance;
    }
}

// This name stands for something built into the engine, so no file is searched and empty plug-in
// paths do no harm. Its loadLibrary() result is null without an exception, which callers must
// expect.
void TestEngine::scriptableTagsNameIsNull()
{
    Engine engine;
    engine.setPluginPaths({});
    QCOMPARE(engine.loadLibrary(QStringLiteral("quillet_scriptabletags")), nullptr);
    engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
    // The script tag library is created here, when the name turns up in the default list, and
    // becomes a child of the engine, which thereby owns it.
    engine.loadDefaultLibraries();
    QVERIFY(EnginePrivate::get(&engine)->m_scriptableTagLibrary);
    QCOMPARE(EnginePrivate::get(&engine)->m_scriptableTagLibrary->parent(), &engine);
    QCOMPARE(engine.loadLibrary(QStringLiteral("quillet_scriptabletags")), nullptr);
}

// One call loads at most one plug-in that is not cached yet, and passes over names that cannot be
// found. With the list missing, da, db, dc the first call adds da and the second db. Code that
// needs a certain library must therefore still call loadLibrary() for it.
void TestEngine::loadDefaultLibrariesOneAtATime()
{
    Engine engine;
    engine.setPluginPaths({fixtureDir(QStringLiteral("defaults"))});
    removeAllDefaultLibraries(&engine);
    for (const char *name : {"engtest_missing", "engtest_da", "engtest_db", "engtest_dc"})
        engine.addDefaultLibrary(QString::fromLatin1(name));
    // A reference to the live cache, so each comparison below sees the state after the latest
    // call.
    const auto &cache = EnginePrivate::get(&engine)->m_libraries;

    engine.loadDefaultLibraries();
    QCOMPARE(sortedKeys(cache), QStringList{QStringLiteral("engtest_da")});
    engine.loadDefaultLibraries();
    QCOMPARE(sortedKeys(cache), QStringList({QStringLiteral("engtest_da"), QStringLiteral("engtest_db")}));
    // loadLibrary fills the gap the way the parser relies on.
    QVERIFY(engine.loadLibrary(QStringLiteral("engtest_dc")));
    engine.loadDefaultLibraries(); // nothing left to load; the missing name stays silent
    QCOMPARE(sortedKeys(cache),
             QStringList({QStringLiteral("engtest_da"), QStringLiteral("engtest_db"), QStringLiteral("engtest_dc")}));
    QCOMPARE(loadedPluginId(&engine, QStringLiteral("engtest_db")), QStringLiteral("db"));
    // The built-in script name was not in the list, so no script tag library was created on the
    // way.
    QVERIFY(!EnginePrivate::get(&engine)->m_scriptableTagLibrary);
}

// Runs templates with real plug-ins. The libraries are in effect from the point where they are
// loaded, so one filter name can mean two things within one template.
void TestEngine::compilesThroughPluginLibraries()
{
    Engine engine;
    engine.setPluginPaths({QStringLiteral(QUILLET_BUILD_DIR "/tests/plugins")});
    removeAllDefaultLibraries(&engine);
    engine.addDefaultLibrary(QStringLiteral("quillet_testtags"));
    Context context;
    context.insert(QStringLiteral("name"), QStringLiteral("<a>"));

    // The second library, loaded by the template, overrides the filter.
    const Template t = engine.newTemplate(QStringLiteral("{{ name|upper }}-{% load quillet_othertags %}{{ name|upper }}"),
                                          QStringLiteral("t"));
    // Comparing the text instead of the error code makes a failure show why the template did not
    // compile.
    QCOMPARE(t->errorString(), QString());
    // The first "upper" turns "<a>" into "<A>", which is escaped to "&lt;A&gt;" on output. The
    // second comes after the load tag and uses the other library's filter, which answers
    // "other-upper".
    QCOMPARE(t->render(&context), QStringLiteral("&lt;A&gt;-other-upper"));
    QCOMPARE(sortedKeys(EnginePrivate::get(&engine)->m_libraries),
             QStringList({QStringLiteral("quillet_othertags"), QStringLiteral("quillet_testtags")}));

    // Later compilations take the libraries from the cache.
    engine.setPluginPaths({});
    const Template again = engine.newTemplate(QStringLiteral("{{ name|lower }}"), QStringLiteral("again"));
    QCOMPARE(again->render(&context), QStringLiteral("&lt;a&gt;"));
}

// Both fixture directories can answer to "engtest_lib", one with a script and one with a plug-in.
// Which of them is used depends on whether the engine has a script tag library at that moment.
void TestEngine::scriptLibraryTakesPrecedence()
{
    const QStringList paths{fixtureDir(QStringLiteral("script")), fixtureDir(QStringLiteral("first"))};
    const QString scriptFile = paths.first() + QStringLiteral("/orbit6/quillet/engtest_lib.qs");
    // Without the script file the first block below would still pass, so its presence is checked
    // separately.
    QVERIFY(QFile::exists(scriptFile));

    // Without the script tag library the name resolves to the plug-in.
    {
        Engine engine;
        engine.setPluginPaths(paths);
        QVERIFY(engine.loadLibrary(QStringLiteral("engtest_lib")));
        QCOMPARE(loadedPluginId(&engine, QStringLiteral("engtest_lib")), QStringLiteral("first"));
    }
    // With the built-in one, created on demand, the script file wins.
    {
        Engine engine;
        engine.setPluginPaths(paths);
        removeAllDefaultLibraries(&engine);
        engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
        engine.loadDefaultLibraries();
        const auto *d = EnginePrivate::get(&engine);
        TagLibraryInterface *library = engine.loadLibrary(QStringLiteral("engtest_lib"));
        QVERIFY(library);
        // Script libraries are cached under the full path of the script file, while plug-ins are
        // cached under the library name.
        QCOMPARE(d->m_scriptableLibraries.keys(), QStringList{scriptFile});
        QCOMPARE(library, d->m_scriptableLibraries.value(scriptFile));
        QVERIFY(d->m_libraries.isEmpty());
    }
}

// The rule that a path may name the library directory itself holds for scripts too. The cache key
// is then that directory plus the file name, with no "/orbit6/quillet" added a second time.
void TestEngine::scriptLibraryInPluginDirectoryItself()
{
    const QString dir = fixtureDir(QStringLiteral("script/orbit6/quillet"));
    Engine engine;
    engine.setPluginPaths({dir});
    removeAllDefaultLibraries(&engine);
    engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
    engine.loadDefaultLibraries();
    QVERIFY(engine.loadLibrary(QStringLiteral("engtest_lib")));
    QCOMPARE(EnginePrivate::get(&engine)->m_scriptableLibraries.keys(),
             QStringList{dir + QStringLiteral("/engtest_lib.qs")});
}

// Unlike a plug-in, a script is run again for each loadLibrary() call. The engine keeps one
// container per script file and fills it with the new objects, so the returned pointer stays the
// same while its contents change.
void TestEngine::scriptLibraryRunsOnEveryLoad()
{
    Engine engine;
    engine.setPluginPaths({fixtureDir(QStringLiteral("script"))});
    CountingScriptLibrary *scripts = installCountingScriptLibrary(&engine);
    const QString scriptFile = fixtureDir(QStringLiteral("script")) + QStringLiteral("/orbit6/quillet/engtest_lib.qs");

    TagLibraryInterface *first = engine.loadLibrary(QStringLiteral("engtest_lib"));
    // The tables have to be copied before the next load, because that load replaces them in the
    // container.
    const auto firstFactories = first->factoryTable();
    const auto firstFilters = first->filterTable();
    TagLibraryInterface *second = engine.loadLibrary(QStringLiteral("engtest_lib"));
    QCOMPARE(second, first);
    QCOMPARE(scripts->factoryCalls, QStringList({scriptFile, scriptFile}));
    QCOMPARE(scripts->filterCalls, QStringList({scriptFile, scriptFile}));
    // The container now hands out the second run's objects.
    const auto secondFactories = second->factoryTable();
    const auto secondFilters = second->filterTable();
    QCOMPARE(secondFactories.value(QStringLiteral("tag")), scripts->factories.last().data());
    // Both runs' objects are still alive at this point, so different addresses do prove different
    // objects.
    QVERIFY(firstFactories.value(QStringLiteral("tag")) != secondFactories.value(QStringLiteral("tag")));
    QVERIFY(firstFilters.value(QStringLiteral("filter")) != secondFilters.value(QStringLiteral("filter")));

    // The receiver of a table has to delete its objects, and that goes for both runs: the second
    // load only replaced the first run's objects and did not destroy them.
    qDeleteAll(firstFactories);
    qDeleteAll(firstFilters);
    qDeleteAll(secondFactories);
    qDeleteAll(secondFilters);
}

// Loading through a template loader needs both parts of its media answer. This is stricter than
// mediaUri(), which accepts a file name without a prefix.
void TestEngine::scriptLibraryThroughLoader_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("found");

    QTest::newRow("both parts") << QStringLiteral("/templates") << QStringLiteral("/orbit6/quillet/viaLoader.qs")
                                << true;
    QTest::newRow("no prefix") << QString() << QStringLiteral("/orbit6/quillet/viaLoader.qs") << false;
    QTest::newRow("no file name") << QStringLiteral("/templates") << QString() << false;
}

void TestEngine::scriptLibraryThroughLoader()
{
    QFETCH(QString, prefix);
    QFETCH(QString, relative);
    QFETCH(bool, found);

    Engine engine;
    // The plug-in directory has no file for "viaLoader", so the engine has to turn to the template
    // loaders.
    engine.setPluginPaths({fixtureDir(QStringLiteral("first"))});
    auto loader = QSharedPointer<FakeLoader>::create(true, Template(), std::make_pair(prefix, relative));
    engine.addTemplateLoader(loader);
    CountingScriptLibrary *scripts = installCountingScriptLibrary(&engine);

    if (found) {
        TagLibraryInterface *library = engine.loadLibrary(QStringLiteral("viaLoader"));
        // Prefix and relative name are simply joined, here to
        // "/templates/orbit6/quillet/viaLoader.qs". That file need not exist, since the counting
        // library does not open it.
        QCOMPARE(library, EnginePrivate::get(&engine)->m_scriptableLibraries.value(prefix + relative));
        QCOMPARE(scripts->factoryCalls, QStringList{prefix + relative});
        qDeleteAll(library->factoryTable());
        qDeleteAll(library->filterTable());
    } else {
        QVERIFY_THROWS_EXCEPTION(Exception, engine.loadLibrary(QStringLiteral("viaLoader")));
        QVERIFY(scripts->factoryCalls.isEmpty());
    }
    // The loader is asked once, with the subdirectory and the ".qs" ending already added to the
    // plain library name.
    QCOMPARE(loader->mediaCalls, QStringList{QStringLiteral("/orbit6/quillet/viaLoader.qs")});
}

// A script library's name must be a bare file name without its ending. Separators, wildcard
// characters, an empty name and the names "." and ".." are refused, while dots inside a longer
// name are allowed.
void TestEngine::scriptLibraryNameMustBePlain_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");

    QTest::newRow("plain") << QStringLiteral("evil") << true;
    QTest::newRow("dots inside") << QStringLiteral("my.lib") << true;
    // Seen from "orbit6/quillet" this leads to "tmp/evil.qs" directly below the plug-in path, so
    // the file exists but lies outside the library directory.
    QTest::newRow("escapes the plug-in directory") << QStringLiteral("../../tmp/evil") << false;
    QTest::newRow("sub-directory") << QStringLiteral("sub/evil") << false;
    // Refused on each platform, also where a backslash is an ordinary character in file names.
    QTest::newRow("backslash") << QStringLiteral("sub\\evil") << false;
    QTest::newRow("wildcards") << QStringLiteral("e?i*") << false;
    QTest::newRow("brackets") << QStringLiteral("[e]vil") << false;
    // With the ending added this becomes the file name "..qs", which can really be created. The
    // refusal therefore has to come from the check of the name and not from a missing file.
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestEngine::scriptLibraryNameMustBePlain()
{
    QFETCH(QString, name);
    QFETCH(bool, found);

    // A real script file lies exactly where the name points, both under a
    // plug-in path and for a loader that resolves any name.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString pluginDir = root.path() + QStringLiteral("/plugins");
    const QString scriptFile = pluginDir + QStringLiteral("/orbit6/quillet/") + name + QStringLiteral(".qs");
    // Creates "orbit6/quillet" along with "sub". The name with "../.." needs those directories as
    // well, because the path is resolved through them.
    QVERIFY(QDir().mkpath(pluginDir + QStringLiteral("/orbit6/quillet/sub")));
    QVERIFY(QDir().mkpath(pluginDir + QStringLiteral("/tmp")));
    QFile file(scriptFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("// registers nothing\n");
    file.close();
    // Makes sure that a not-found result below is due to the name and not to a file that was never
    // written.
    QVERIFY(QFile::exists(scriptFile));

    // The first pass counts the calls that reach the script library. The second uses the engine's
    // own library, which really runs the file, so the rule is checked with both.
    for (const bool counting : {true, false}) {
        Engine engine;
        engine.setPluginPaths({pluginDir});
        engine.addTemplateLoader(QSharedPointer<AnyMediaLoader>::create(pluginDir));
        CountingScriptLibrary *scripts = nullptr;
        if (counting) {
            scripts = installCountingScriptLibrary(&engine);
        } else {
            removeAllDefaultLibraries(&engine);
            engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
            engine.loadDefaultLibraries();
        }
        // Taken after the script library is in place, as a reference, so it shows what the load
        // below adds.
        const auto &cache = EnginePrivate::get(&engine)->m_scriptableLibraries;

        if (found) {
            TagLibraryInterface *library = engine.loadLibrary(name);
            QVERIFY(library);
            QCOMPARE(cache.keys(), QStringList{scriptFile});
            // The test has received the tables and so deletes their objects. In the second pass
            // the script has registered nothing.
            qDeleteAll(library->factoryTable());
            qDeleteAll(library->filterTable());
        } else {
            try {
                engine.loadLibrary(name);
                QFAIL("loadLibrary did not throw");
            } catch (const Exception &e) {
                QCOMPARE(e.errorCode(), TagSyntaxError);
                QCOMPARE(e.message(), QStringLiteral("Plugin library '%1' not found.").arg(name));
            }
            QVERIFY(cache.isEmpty());
            if (scripts) {
                // The name has to be refused before any script is run. Throwing after the script
                // had been run would not be enough.
                QVERIFY(scripts->factoryCalls.isEmpty());
                QVERIFY(scripts->filterCalls.isEmpty());
            }
        }
    }
}

// A script among the default libraries is run on each loadDefaultLibraries() call, and that call
// ends there. As the script does not count as loaded, the second call stops at the same place and
// "engtest_da" behind it is not reached.
void TestEngine::defaultScriptLibraryIsClearedEveryTime()
{
    Engine engine;
    engine.setPluginPaths({fixtureDir(QStringLiteral("script")), fixtureDir(QStringLiteral("defaults"))});
    removeAllDefaultLibraries(&engine);
    engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
    engine.addDefaultLibrary(QStringLiteral("engtest_lib"));
    engine.addDefaultLibrary(QStringLiteral("engtest_da"));
    CountingScriptLibrary *scripts = installCountingScriptLibrary(&engine);

    // Taken before the first run, so an equal count at the end means that both runs' filters were
    // destroyed.
    const int filtersBefore = CountedFilter::alive;
    engine.loadDefaultLibraries();
    engine.loadDefaultLibraries();
    QCOMPARE(scripts->factoryCalls.size(), 2);
    QCOMPARE(scripts->filterCalls.size(), 2);
    // Nobody received those tables, so their objects are gone.
    for (const auto &factory : std::as_const(scripts->factories))
        QVERIFY(factory.isNull());
    QCOMPARE(CountedFilter::alive, filtersBefore);
    // The script stops the call before the plug-in is reached.
    QVERIFY(EnginePrivate::get(&engine)->m_libraries.isEmpty());
    // The built-in name in the list creates a script tag library only if there is none, so the one
    // installed by the test is kept.
    QCOMPARE(EnginePrivate::get(&engine)->m_scriptableTagLibrary, scripts);
}

// An exception from a script reaches the caller of loadLibrary() unchanged. What the engine keeps
// afterwards depends on whether the script had been loaded successfully before.
void TestEngine::scriptErrorsPropagate()
{
    Engine engine;
    engine.setPluginPaths({fixtureDir(QStringLiteral("script")), fixtureDir(QStringLiteral("first"))});
    CountingScriptLibrary *scripts = installCountingScriptLibrary(&engine);
    const auto *d = EnginePrivate::get(&engine);
    const QString name = QStringLiteral("engtest_lib");

    scripts->throwFromFactories = true;
    try {
        engine.loadLibrary(name);
        QFAIL("loadLibrary did not throw");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), QStringLiteral("factory script failed"));
    }
    // A first load that fails leaves no container behind, so the next attempt starts from nothing.
    QVERIFY(d->m_scriptableLibraries.isEmpty());
    QVERIFY(d->m_libraries.isEmpty()); // no fall-back to the plug-in

    scripts->throwFromFactories = false;
    scripts->throwFromFilters = true;
    QVERIFY_THROWS_EXCEPTION(Exception, engine.loadLibrary(name));
    QVERIFY(d->m_scriptableLibraries.isEmpty());
    QVERIFY(scripts->factories.last().isNull()); // the orphaned factory was destroyed

    scripts->throwFromFilters = false;
    TagLibraryInterface *library = engine.loadLibrary(name);
    // Copied before the refresh, so the test still knows the filters if the container should lose
    // them.
    const auto oldFilters = library->filterTable();
    scripts->throwFromFilters = true;
    QVERIFY_THROWS_EXCEPTION(Exception, engine.loadLibrary(name));
    // A refresh that failed half-way keeps the new factories and the old filters.
    QCOMPARE(library->factoryTable().value(QStringLiteral("tag")), scripts->factories.last().data());
    QCOMPARE(library->filterTable(), oldFilters);

    qDeleteAll(oldFilters);
    // Three factories were recorded: one from the load that failed in the filters, one from the
    // successful load and one from the refresh. The first pointer is null already, and deleting
    // null does nothing, so the loop needs no check.
    for (const auto &factory : std::as_const(scripts->factories))
        delete factory.data();
}

// Tables taken from a library may outlive the engine. Destroying the engine removes its container
// but not the objects in the tables that were received, so the receiver has to delete them.
void TestEngine::engineKeepsReceivedObjectsAlive()
{
    QPointer<AbstractNodeFactory> factory;
    QHash<QString, Filter *> filters;
    {
        Engine engine;
        engine.setPluginPaths({fixtureDir(QStringLiteral("script"))});
        installCountingScriptLibrary(&engine);
        TagLibraryInterface *library = engine.loadLibrary(QStringLiteral("engtest_lib"));
        factory = library->factoryTable().value(QStringLiteral("tag"));
        filters = library->filterTable();
    }
    // The destroyed engine took its container, not the objects handed out.
    QVERIFY(factory);
    QCOMPARE(filters.size(), 1);
    delete factory.data();
    qDeleteAll(filters);
}

// The rows combine one factory under one or two names with a factory that accepts or refuses the
// engine. A refusal interrupts the compilation while it is taking over the tables, which is when
// objects are most easily leaked or deleted twice.
void TestEngine::compilationDeletesEachFactoryOnce_data()
{
    QTest::addColumn<bool>("alias");
    QTest::addColumn<bool>("throwFromSetEngine");

    QTest::newRow("one name") << false << false;
    QTest::newRow("two names") << true << false;
    QTest::newRow("setEngine throws") << false << true;
    QTest::newRow("two names, setEngine throws") << true << true;
}

void TestEngine::compilationDeletesEachFactoryOnce()
{
    QFETCH(bool, alias);
    QFETCH(bool, throwFromSetEngine);

    const int alive = CountedFilter::alive;
    // Declared outside the block so that the pointers can be checked after the template and the
    // engine are gone.
    QList<QPointer<AbstractNodeFactory>> factories;
    {
        Engine engine;
        engine.setPluginPaths({fixtureDir(QStringLiteral("script"))});
        CountingScriptLibrary *scripts = installCountingScriptLibrary(&engine);
        // Both flags are read when the script library is asked for its tables, so they have to be
        // set before newTemplate() compiles.
        scripts->aliasFactory = alias;
        scripts->throwFromSetEngine = throwFromSetEngine;
        const QStringList defaults = engine.defaultLibraries();
        for (const QString &name : defaults)
            engine.removeDefaultLibrary(name);
        engine.addDefaultLibrary(QStringLiteral("engtest_lib"));

        // The text has no tags, so the factories are taken over but not asked for a node. The
        // template is declared after the engine and is therefore destroyed before it.
        const Template t = engine.newTemplate(QStringLiteral("x"), QStringLiteral("t"));
        if (throwFromSetEngine) {
            QCOMPARE(t->error(), TagSyntaxError);
            // Only the beginning is compared, which leaves room for the position and template name
            // that may follow in the error text.
            QVERIFY(t->errorString().startsWith(QStringLiteral("factory refused the engine")));
        } else {
            QCOMPARE(t->error(), NoError);
        }
        // Copies the pointers while the script library still exists, because it goes away at the
        // end of the block.
        factories = scripts->factories;
        // Without any recorded factory the loop below would check nothing and the test would pass
        // for no reason.
        QVERIFY(!factories.isEmpty());
    }
    // Whatever the compilation took in went with it, and the engine's container took the rest.
    for (const auto &factory : std::as_const(factories))
        QVERIFY(factory.isNull());
    QCOMPARE(CountedFilter::alive, alive);
}

// Replacing a table and clearing the container treat the old objects differently: setFilterTable()
// only drops them, while clear() deletes what the container holds at that moment.
void TestEngine::containerClear()
{
    auto *factory = new CountedFactory;
    QPointer<AbstractNodeFactory> watched(factory);
    auto *filter = new CountedFilter;
    // Read after the filter was made, so it includes that one. If it is N here, the replacement
    // makes it N + 1, deleting the old filter brings it back to N, and clear() leaves N - 1.
    const int alive = CountedFilter::alive;
    // One object under two names is destroyed once.
    ScriptableLibraryContainer container({{QStringLiteral("a"), factory}, {QStringLiteral("b"), factory}},
                                         {{QStringLiteral("f"), filter}, {QStringLiteral("g"), filter}});
    // The container stands for a single script, so the name passed in makes no difference. Both
    // names are listed although they share one object.
    QCOMPARE(container.factoryTable(QStringLiteral("ignored")).size(), 2);

    auto *replacement = new CountedFilter;
    container.setFilterTable({{QStringLiteral("r"), replacement}});
    QCOMPARE(CountedFilter::alive, alive + 1); // the replaced filter was left alone
    delete filter;

    container.clear();
    QVERIFY(watched.isNull());
    QCOMPARE(CountedFilter::alive, alive - 1);
    // The tables must be emptied as well as their objects deleted. Otherwise the container would
    // go on handing out dangling pointers.
    QVERIFY(container.factoryTable().isEmpty());
    QVERIFY(container.filterTable().isEmpty());
}

// Creates a QCoreApplication without any GUI, which the library paths and the plug-in loading rely
// on. The moc output is included after it because the class with Q_OBJECT is declared in a source
// file, not in a header.
QTEST_GUILESS_MAIN(TestEngine)

#include "tst_engine.moc"
