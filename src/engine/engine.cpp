// Engine: settings, template creation and the search and caching of tag libraries.
#include <quillet/engine.h>

#include "engine/engine_p.h"
#include "engine/scriptablelibrarycontainer_p.h"
#include "scriptabletags/scriptabletaglibrary.h"

#include <quillet/exception.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/template.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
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

// For a plain ASCII name the wildcard name + '*' of a directory name filter is a case-insensitive prefix.
bool isPrefixPattern(const QString &name)
{
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() < 0x80 && c != u'*' && c != u'?' && c != u'[' && c != u']' && c != u'\\';
    });
}

QStringList startingWith(QStringList entries, const QString &name)
{
    entries.removeIf([&name](const QString &entry) { return !entry.startsWith(name, Qt::CaseInsensitive); });
    return entries;
}

// dir.entryList({name + '*'}, QDir::NoFilter, QDir::NoSort). Testing the prefix on the same sorted listing
// spares compiling a pattern on every search.
QStringList entriesStartingWith(const QDir &dir, const QString &name)
{
    if (!isPrefixPattern(name))
        return dir.entryList({name + QLatin1Char('*')}, QDir::NoFilter, QDir::NoSort);
    return startingWith(dir.entryList(QDir::NoFilter, QDir::NoSort), name);
}

#ifdef Q_OS_UNIX

// One state of a file or directory. Adding, removing or renaming an entry of a directory changes the
// directory's change time, and so does every change to a file; the identity tells a replaced file.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp &o) const
    {
        return device == o.device && inode == o.inode && mode == o.mode && links == o.links && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
            && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// stat() of the path, following links as QDir::exists and the plug-in loader do; false when it fails or
// when the path is one that Qt's file engine treats itself (resources).
bool stampOf(const QString &path, FileStamp *stamp)
{
    if (path.startsWith(QLatin1Char(':')))
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.contains('\0'))
        return false;
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return false;
    *stamp = {st.st_dev, st.st_ino, st.st_mode, st.st_nlink, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

qint64 wallClockNow()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// Every fresh engine searches the plug-in directories for the default libraries. What the search reads is
// kept here, per thread (an engine is used by one thread at a time, so no lock is needed), and used again
// only while a stat() shows the same directory or file: the search then gives what it would give by
// listing and loading again.
struct PluginSearchCache {
    struct Loaded {
        FileStamp stamp;
        PluginHandle handle;
        QPointer<QObject> instance; // the plug-in's root object still exists
    };
    struct Listing {
        FileStamp stamp;
        QStringList entries; // entryList(QDir::NoFilter, QDir::NoSort)
        // Plug-ins found through this listing: while it holds, its entries are the same files.
        QHash<QString, Loaded> found;
    };
    QHash<QString, Listing> listings;
    QHash<QString, Loaded> plugins;
};

// Whether the directory holds a symbolic link (or cannot be read to tell). Whether a link is listed
// depends on its target, and its directory does not see the target appear or go.
bool holdsLinks(const QString &dirPath)
{
    DIR *dir = ::opendir(QFile::encodeName(dirPath).constData());
    if (!dir)
        return true;
    bool links = false;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            links = true;
            break;
        }
    }
    ::closedir(dir);
    return links;
}

PluginSearchCache &pluginSearchCache()
{
    thread_local PluginSearchCache cache;
    return cache;
}

#endif

// What QDir(dirPath).exists() and then entriesStartingWith(dir, name) give, or at least the first of those
// entries, which is all the search uses. *kept is the kept listing that answered, or null.
bool pluginDirEntries(const QDir &dir, const QString &dirPath, const QString &name, QStringList *entries,
                      void **kept)
{
    *kept = nullptr;
#ifdef Q_OS_UNIX
    if (isPrefixPattern(name)) {
        const qint64 before = wallClockNow();
        FileStamp stamp;
        if (!stampOf(dirPath, &stamp)) {
            if (!dirPath.startsWith(QLatin1Char(':')))
                return false; // stat() fails exactly when QDir::exists() does
        } else {
            if (!S_ISDIR(stamp.mode))
                return false;
            auto &listings = pluginSearchCache().listings;
            const auto cached = listings.find(dirPath);
            if (cached != listings.end() && cached->stamp == stamp) {
                *kept = &cached.value();
                // Only the first match is ever tried.
                for (const QString &entry : cached->entries) {
                    if (entry.startsWith(name, Qt::CaseInsensitive)) {
                        *entries = QStringList{entry};
                        break;
                    }
                }
                return true;
            }
            const QStringList all = dir.entryList(QDir::NoFilter, QDir::NoSort);
            // A change within the time stamps' resolution after this listing could leave the stamp as it is:
            // only the listing of a directory whose last change lies well before it is kept.
            if (nanoseconds(stamp.changed) < before - EnginePrivate::pluginListingSettleNs
                && !holdsLinks(dirPath))
                listings.insert(dirPath, {stamp, all, {}});
            else
                listings.remove(dirPath);
            *entries = startingWith(all, name);
            return true;
        }
    }
#else
    Q_UNUSED(dirPath);
#endif
    if (!dir.exists())
        return false;
    *entries = entriesStartingWith(dir, name);
    return true;
}

// PluginHandle(filePath), shared with the earlier searches of this thread while the path names the same
// file: loading a plug-in file that is loaded already gives its loaded root object again. @p kept is the
// kept listing through which the file was found, if any.
PluginHandle pluginHandleFor(const QString &filePath, void *kept)
{
#ifdef Q_OS_UNIX
    auto *listing = static_cast<PluginSearchCache::Listing *>(kept);
    if (listing) {
        const auto found = listing->found.constFind(filePath);
        if (found != listing->found.cend() && found->instance)
            return found->handle;
    }
    FileStamp stamp;
    if (!stampOf(filePath, &stamp))
        return PluginHandle(filePath);
    auto &plugins = pluginSearchCache().plugins;
    const auto cached = plugins.constFind(filePath);
    PluginHandle handle;
    if (cached != plugins.cend() && cached->stamp == stamp && cached->instance) {
        handle = cached->handle;
    } else {
        handle = PluginHandle(filePath);
        if (handle.isUsable())
            plugins.insert(filePath, {stamp, handle, handle.instance});
        else
            plugins.remove(filePath);
    }
    if (listing && handle.isUsable())
        listing->found.insert(filePath, {stamp, handle, handle.instance});
    return handle;
#else
    Q_UNUSED(kept);
    return PluginHandle(filePath);
#endif
}

} // namespace

qint64 EnginePrivate::pluginListingSettleNs = qint64(3) * 1000000000;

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
    static const QString installLibDir = QString::fromLocal8Bit(QUILLET_INSTALL_LIBDIR);
    d->m_pluginDirs << installLibDir;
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
        dirs.append(pluginDir + pluginSubPath.chopped(1));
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

Template Engine::newTemplate(const QString &content, const QString &name) const
{
    Q_D(const Engine);
    Template t(new TemplateImpl(this, d->m_smartTrimEnabled, nullptr));
    // Named first: compilation messages quote the name.
    t->setObjectName(name);
    t->setContent(content);
    return t;
}

Template Engine::loadByName(const QString &name) const
{
    Q_D(const Engine);
    for (const auto &loader : d->m_loaders) {
        if (!loader->canLoadTemplate(name))
            continue;
        Template t = loader->loadByName(name, this);
        if (t)
            return t;
    }
    Template t(new TemplateImpl(this, nullptr));
    t->setObjectName(name);
    t->setError(TagSyntaxError, QStringLiteral("Template not found, %1").arg(name));
    return t;
}

void Engine::loadDefaultLibraries()
{
    Q_D(Engine);
    if (d->m_defaultLibraries.contains(scriptableTagsName) && !d->m_scriptableTagLibrary)
        d->m_scriptableTagLibrary = new ScriptableTagLibrary(this);

    // Loads the first default library not cached yet and stops there; the
    // parser asks for every default library by name right after this.
    for (const QString &name : std::as_const(d->m_defaultLibraries)) {
        if (name == scriptableTagsName)
            continue;
        if (d->m_libraries.contains(name))
            continue;
        if (ScriptableLibraryContainer *library = d->loadScriptLibrary(name)) {
            // Nobody receives these tables: destroy what the script just made.
            library->clear();
            return;
        }
        if (d->loadPluginLibrary(name).isUsable())
            return;
    }
}

TagLibraryInterface *Engine::loadLibrary(const QString &name)
{
    Q_D(Engine);
    if (name == scriptableTagsName)
        return nullptr;

    const auto cached = d->m_libraries.constFind(name);
    if (cached != d->m_libraries.cend())
        return cached->library;

    // A script file wins over a plug-in of the same name not loaded yet.
    if (ScriptableLibraryContainer *library = d->loadScriptLibrary(name))
        return library;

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
        const QString dirPath = pluginDir + pluginSubPath;
        const QDir dir(dirPath);
        QStringList entries;
        void *keptListing;
        if (!pluginDirEntries(dir, dirPath, name, &entries, &keptListing) || entries.isEmpty())
            continue;

        // Only the first match of a directory is tried; a file that is not a
        // tag library sends the search on to the next directory.
        PluginHandle handle = pluginHandleFor(dir.absoluteFilePath(entries.first()), keptListing);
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

    const QString relativePath = pluginSubPath + name + scriptSuffix;
    for (const QString &pluginDir : m_pluginDirs) {
        const QString candidate = pluginDir + relativePath;
        if (QFile::exists(candidate))
            return candidate;
    }

    for (const auto &loader : m_loaders) {
        const auto uri = loader->getMediaUri(relativePath);
        if (!uri.first.isEmpty() && !uri.second.isEmpty())
            return uri.first + uri.second;
    }
    return {};
}

ScriptableLibraryContainer *EnginePrivate::loadScriptLibrary(const QString &name)
{
    if (!m_scriptableTagLibrary)
        return nullptr;

    const QString fileName = findScriptLibraryFile(name);
    if (fileName.isEmpty())
        return nullptr;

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
