// Engine: settings, template creation and the search and caching of tag libraries.
#include <quillet/engine.h>

#include "engine/engine_p.h"
#include "engine/scriptablelibrarycontainer_p.h"
#include "scriptabletags/scriptabletaglibrary.h"
#include "scriptabletags/scriptutils_p.h"

#include <quillet/exception.h>
#include <quillet/renderresult.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/template.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

using namespace Quillet;

namespace
{
// Silent unless enabled: a library that is not found is reported by the exception; where the search looked
// is for whoever turns on the debug output.
Q_LOGGING_CATEGORY(lcEngine, "orbit.quillet", QtWarningMsg)

const auto pluginSubPath = QStringLiteral("/orbit6/quillet/");
const auto scriptSuffix = QStringLiteral(".qs");
const auto scriptableTagsName = QStringLiteral("quillet_scriptabletags");

// The directory this library file was loaded from: the plug-ins are installed
// under it, so an installation made with another prefix, or moved, still
// finds its own. The configured directory serves where that cannot be told.
QString ownLibraryDir()
{
#if defined(Q_OS_UNIX)
    static const char anchor = 0;
    Dl_info info;
    if (dladdr(&anchor, &info) && info.dli_fname)
        return QDir::cleanPath(QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath());
#endif
    return QString::fromLocal8Bit(QUILLET_INSTALL_LIBDIR);
}

// A plug-in path is a root holding "orbit6/quillet/" or, when it has no such
// sub-directory, the directory of the libraries itself.
QString pluginDirectory(const QString &pluginPath)
{
    const QString underRoot = pluginPath + pluginSubPath.chopped(1);
    if (!QFileInfo(underRoot).isDir() && QFileInfo(pluginPath).isDir())
        return pluginPath;
    return underRoot;
}

} // namespace

EnginePrivate::EnginePrivate(Engine *engine)
    : q_ptr(engine)
{
}

Engine::Engine(QObject *parent)
    : QObject(parent)
    , d_ptr(new EnginePrivate(this))
{
    Q_D(Engine);
    d->m_defaultLibraries << QStringLiteral("quillet_defaulttags") << QStringLiteral("quillet_loadertags")
                          << QStringLiteral("quillet_defaultfilters");
    d->m_pluginDirs = QCoreApplication::libraryPaths();
    static const QString libraryDir = ownLibraryDir();
    d->m_pluginDirs << libraryDir;
}

Engine::~Engine()
{
    qDeleteAll(d_ptr->m_scriptableLibraries);
    d_ptr->m_scriptableLibraries.clear();
    d_ptr->m_libraries.clear();
    delete d_ptr;
    // The script tag library goes with the QObject children.
}

QList<QSharedPointer<AbstractTemplateLoader>> Engine::templateLoaders()
{
    Q_D(Engine);
    return d->m_loaders;
}

void Engine::addTemplateLoader(QSharedPointer<AbstractTemplateLoader> loader)
{
    Q_D(Engine);
    d->m_loaders << loader;
}

std::pair<QString, QString> Engine::mediaUri(const QString &fileName) const
{
    Q_D(const Engine);
    // Renders ask for media (media_finder) on any thread, as they load templates.
    const std::lock_guard<std::recursive_mutex> lock(d->m_loadMutex);
    std::pair<QString, QString> uri;
    for (const auto &loader : d->m_loaders) {
        uri = loader->getMediaUri(fileName);
        if (!uri.second.isEmpty())
            break;
    }
    return uri;
}

void Engine::setPluginPaths(const QStringList &dirs)
{
    Q_D(Engine);
    d->m_pluginDirs = dirs;
}

void Engine::addPluginPath(const QString &dir)
{
    Q_D(Engine);
    d->m_pluginDirs.prepend(dir);
}

void Engine::removePluginPath(const QString &dir)
{
    Q_D(Engine);
    d->m_pluginDirs.removeAll(dir);
}

QStringList Engine::pluginPaths() const
{
    Q_D(const Engine);
    return d->m_pluginDirs;
}

QStringList Engine::librarySearchPaths() const
{
    Q_D(const Engine);
    QStringList dirs;
    dirs.reserve(d->m_pluginDirs.size());
    for (const QString &pluginDir : d->m_pluginDirs)
        dirs.append(pluginDirectory(pluginDir));
    return dirs;
}

QStringList Engine::defaultLibraries() const
{
    Q_D(const Engine);
    return d->m_defaultLibraries;
}

void Engine::addDefaultLibrary(const QString &name)
{
    Q_D(Engine);
    d->m_defaultLibraries << name;
}

void Engine::removeDefaultLibrary(const QString &name)
{
    Q_D(Engine);
    d->m_defaultLibraries.removeAll(name);
}

void Engine::setSmartTrimEnabled(bool enabled)
{
    Q_D(Engine);
    d->m_smartTrimEnabled = enabled;
}

bool Engine::smartTrimEnabled() const
{
    Q_D(const Engine);
    return d->m_smartTrimEnabled;
}

void Engine::setTemplatePolicy(const TemplatePolicy &policy)
{
    Q_D(Engine);
    d->m_policy = policy;
}

TemplatePolicy Engine::templatePolicy() const
{
    Q_D(const Engine);
    return d->m_policy;
}

void Engine::setRenderLimits(const RenderLimits &limits)
{
    Q_D(Engine);
    d->m_renderLimits = limits;
}

RenderLimits Engine::renderLimits() const
{
    Q_D(const Engine);
    return d->m_renderLimits;
}

Template Engine::newTemplate(const QString &content, const QString &name) const
{
    Q_D(const Engine);
    const std::lock_guard<std::recursive_mutex> lock(d->m_loadMutex);
    Template t(new TemplateImpl(this, d->m_smartTrimEnabled, nullptr));
    // Named first: compilation messages quote the name.
    t->setObjectName(name);
    t->setContent(content);
    return t;
}

// The node that defines the fragment called @p fragment in @p source (a partialdef of the loader tags, found by
// its properties so that the engine needs no plug-in class), or null when there is none.
static const QObject *findFragment(const Template &source, const QString &fragment)
{
    const QList<Node *> nodes = source->findChildren<Node *>();
    for (const Node *node : nodes) {
        if (node->property("quilletPartialName").toString() == fragment)
            return node;
    }
    return nullptr;
}

Template Engine::loadByName(const QString &name) const
{
    Q_D(const Engine);
    return d->loadByName(name, nullptr);
}

Template Engine::loadByName(const QString &name, const TemplatePolicy &policy) const
{
    Q_D(const Engine);
    if (!policy.templateLoadsAllowed()) {
        Template t(new TemplateImpl(this, nullptr));
        t->setObjectName(name);
        try {
            policy.checkTemplateLoads();
        } catch (const Exception &e) {
            t->setError(e.errorCode(), e.message());
        }
        return t;
    }
    return d->loadByName(name, &policy);
}

Template EnginePrivate::loadByName(const QString &name, const TemplatePolicy *policy) const
{
    const std::lock_guard<std::recursive_mutex> lock(m_loadMutex);
    const Engine *q = q_ptr;
    for (const auto &loader : m_loaders) {
        if (policy && !policy->allowsTemplateLoader(loader))
            continue;
        if (!loader->canLoadTemplate(name))
            continue;
        Template t = loader->loadByName(name, q);
        if (t)
            return t;
    }
    // "page.html#name": the fragment page.html defines under that name, as a template of its own.
    const qsizetype hash = name.lastIndexOf(QLatin1Char('#'));
    if (hash > 0 && hash < name.size() - 1) {
        const QString sourceName = name.left(hash);
        const Template source = loadByName(sourceName, policy);
        // A page that exists but does not compile reports its own error rather than a missing fragment.
        const QString notFound = QStringLiteral("Template not found, %1").arg(sourceName);
        const RenderResult compiled = source->compileResult();
        if (compiled.hasError() && compiled.errorString() != notFound)
            return source;
        if (!compiled.hasError()) {
            if (const QObject *fragment = findFragment(source, name.mid(hash + 1))) {
                NodeList nodes;
                const QObjectList objects = fragment->property("quilletPartialNodes").value<QObjectList>();
                for (QObject *object : objects)
                    nodes.append(qobject_cast<Node *>(object));
                Template t(new TemplateImpl(q, m_smartTrimEnabled, nullptr));
                t->setObjectName(name);
                t->setNodeList(nodes);
                // The nodes stay children of the page: the fragment keeps it alive.
                t->setProperty("quilletFragmentSource", QVariant::fromValue(source));
                return t;
            }
        }
    }
    Template t(new TemplateImpl(q, nullptr));
    t->setObjectName(name);
    t->setError(TagSyntaxError, QStringLiteral("Template not found, %1").arg(name));
    return t;
}

void Engine::loadDefaultLibraries()
{
    Q_D(Engine);
    const std::lock_guard<std::recursive_mutex> lock(d->m_loadMutex);
    if (d->m_defaultLibraries.contains(scriptableTagsName) && !d->m_scriptableTagLibrary) {
        // The script engine is a child of this engine and runs on its thread only.
        if (QThread::currentThread() != thread())
            throw scriptThreadError(scriptableTagsName, QStringLiteral("loading the library"));
        d->m_scriptableTagLibrary = new ScriptableTagLibrary(this);
    }

    // Loads the first default library not cached yet and stops there; the
    // parser asks for every default library by name right after this.
    for (const QString &name : std::as_const(d->m_defaultLibraries)) {
        if (name == scriptableTagsName)
            continue;
        if (d->m_libraries.contains(name))
            continue;
        const QString script = d->scriptLibraryFile(name);
        if (!script.isEmpty()) {
            // Not run; loadLibrary() reports the denial to the parser.
            if (!d->m_policy.isAllowed(TemplatePolicy::ScriptLibraries, name))
                continue;
            // Nobody receives these tables: destroy what the script just made.
            d->loadScriptLibraryFile(name, script)->clear();
            return;
        }
        if (d->loadPluginLibrary(name).isUsable())
            return;
    }
}

TagLibraryInterface *Engine::loadLibrary(const QString &name)
{
    Q_D(Engine);
    const std::lock_guard<std::recursive_mutex> lock(d->m_loadMutex);
    if (name == scriptableTagsName)
        return nullptr;

    const auto cached = d->m_libraries.constFind(name);
    if (cached != d->m_libraries.cend())
        return cached->library;

    // A script file wins over a plug-in of the same name not loaded yet; a denied one does not fall back to
    // the plug-in, so that what a name stands for does not depend on the policy.
    const QString script = d->scriptLibraryFile(name);
    if (!script.isEmpty()) {
        d->m_policy.check(TemplatePolicy::ScriptLibraries, name);
        return d->loadScriptLibraryFile(name, script);
    }

    const PluginHandle handle = d->loadPluginLibrary(name);
    if (handle.isUsable())
        return handle.library;

    qCDebug(lcEngine, "Tag library '%ls' not found; searched: %ls", qUtf16Printable(name),
            qUtf16Printable(librarySearchPaths().join(QStringLiteral(", "))));
    throw Exception(TagSyntaxError, QStringLiteral("Plugin library '%1' not found.").arg(name));
}

PluginHandle EnginePrivate::loadPluginLibrary(const QString &name)
{
    // The name is matched as a file name prefix: wildcards or path parts in
    // it would let a template pick some other file.
    if (!isPlainLibraryName(name))
        return {};
    for (const QString &pluginDir : std::as_const(m_pluginDirs)) {
        const QDir dir(pluginDirectory(pluginDir));
        if (!dir.exists())
            continue;
        const QStringList entries = dir.entryList({name + QLatin1Char('*')}, QDir::NoFilter, QDir::NoSort);
        if (entries.isEmpty())
            continue;

        // Only the first match of a directory is tried; a file that is not a
        // tag library sends the search on to the next directory.
        PluginHandle handle(dir.absoluteFilePath(entries.first()));
        if (handle.isUsable()) {
            m_libraries.insert(name, handle);
            return handle;
        }
    }
    return {};
}

bool EnginePrivate::isPlainLibraryName(const QString &name)
{
    // Neither path parts nor the wildcards of a directory name filter.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && std::none_of(name.cbegin(), name.cend(), [](QChar c) {
               return c == u'/' || c == u'\\' || c == u'*' || c == u'?' || c == u'[' || c == u']';
           });
}

QString EnginePrivate::findScriptLibraryFile(const QString &name) const
{
    // Library names come from template text; a name with path parts would
    // let a template choose which script file outside the plug-in
    // directories the engine runs.
    if (!isPlainLibraryName(name))
        return {};

    const QString fileName = name + scriptSuffix;
    for (const QString &pluginDir : m_pluginDirs) {
        const QString candidate = pluginDirectory(pluginDir) + QLatin1Char('/') + fileName;
        if (QFile::exists(candidate))
            return candidate;
    }

    const QString relativePath = pluginSubPath + fileName;

    for (const auto &loader : m_loaders) {
        const auto uri = loader->getMediaUri(relativePath);
        if (!uri.first.isEmpty() && !uri.second.isEmpty())
            return uri.first + uri.second;
    }
    return {};
}

QString EnginePrivate::scriptLibraryFile(const QString &name) const
{
    return m_scriptableTagLibrary ? findScriptLibraryFile(name) : QString();
}

ScriptableLibraryContainer *EnginePrivate::loadScriptLibraryFile(const QString &name, const QString &fileName)
{
    // A template loaded while rendering on another thread would run the script there.
    if (QThread::currentThread() != m_scriptableTagLibrary->thread())
        throw scriptThreadError(name, QStringLiteral("loading the library"));
    // The script runs again on every load, so that edits take effect.
    if (ScriptableLibraryContainer *library = m_scriptableLibraries.value(fileName)) {
        library->setFactoryTable(m_scriptableTagLibrary->factoryTable(fileName));
        library->setFilterTable(m_scriptableTagLibrary->filterTable(fileName));
        return library;
    }

    const auto factories = m_scriptableTagLibrary->factoryTable(fileName);
    QHash<QString, Filter *> filters;
    try {
        filters = m_scriptableTagLibrary->filterTable(fileName);
    } catch (...) {
        // The factories were made for us and nobody else will free them.
        ScriptableLibraryContainer(factories, {}).clear();
        throw;
    }
    auto *library = new ScriptableLibraryContainer(factories, filters);
    m_scriptableLibraries.insert(fileName, library);
    return library;
}

void Engine::setUndefinedLookupPolicy(UndefinedLookupPolicy policy)
{
    Q_D(Engine);
    d->m_undefinedLookupPolicy = policy;
}

UndefinedLookupPolicy Engine::undefinedLookupPolicy() const
{
    Q_D(const Engine);
    return d->m_undefinedLookupPolicy;
}
