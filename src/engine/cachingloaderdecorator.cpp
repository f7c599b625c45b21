// CachingLoaderDecorator: per-name cache in front of another template loader.
#include <quillet/cachingloaderdecorator.h>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace
{

// What one stat tells about a file: enough to see a rewrite, a replacement by
// rename (a new inode) and a removal.
struct FileStamp {
    bool exists = false;
    qint64 size = -1;
    qint64 modifiedNs = -1;
    qint64 changedNs = -1;
    quint64 inode = 0;
    // The file changed so shortly before the stamp was taken that a second write in the same tick of the file
    // system's clock would leave the stamp as it is.
    bool ambiguous = false;

    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs
            && inode == o.inode;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }
};

// Coarser than any file system's time stamps (FAT keeps two seconds).
constexpr qint64 clockTickNs = 2'000'000'000;

FileStamp stampOf(const QString &path)
{
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('\0') || ::stat(native.constData(), &st) != 0)
        return stamp;
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    stamp.inode = quint64(st.st_ino);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.size = info.size();
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1'000'000;
    stamp.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1'000'000;
#endif
    stamp.exists = true;
    const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    stamp.ambiguous = nowNs - qMax(stamp.modifiedNs, stamp.changedNs) < clockTickNs;
    return stamp;
}

} // namespace

namespace Quillet
{

class CachingLoaderDecoratorPrivate
{
public:
    explicit CachingLoaderDecoratorPrivate(const QSharedPointer<AbstractTemplateLoader> &loader)
        : m_wrappedLoader(loader)
    {
    }

    struct Entry {
        Template t;
        // Auto-reload only: the template's file and its state when it was read.
        QString fileName;
        FileStamp stamp;
    };

    bool isStale(const Entry &e) const
    {
        if (!m_autoReload || e.fileName.isEmpty())
            return false;
        // An ambiguous stamp cannot show a change: read the file again until it has been quiet for a tick.
        return e.stamp.ambiguous || stampOf(e.fileName) != e.stamp;
    }

    QSharedPointer<AbstractTemplateLoader> m_wrappedLoader;
    // A null handle is cached too: a missing name is not asked for again.
    mutable QHash<QString, Entry> m_cache;
    bool m_autoReload = false;
};

} // namespace Quillet

using namespace Quillet;

CachingLoaderDecorator::CachingLoaderDecorator(const QSharedPointer<AbstractTemplateLoader> &loader)
    : d_ptr(new CachingLoaderDecoratorPrivate(loader))
{
}

CachingLoaderDecorator::~CachingLoaderDecorator()
{
    delete d_ptr;
}

bool CachingLoaderDecorator::canLoadTemplate(const QString &name) const
{
    Q_D(const CachingLoaderDecorator);
    return d->m_wrappedLoader && d->m_wrappedLoader->canLoadTemplate(name);
}

std::pair<QString, QString> CachingLoaderDecorator::getMediaUri(const QString &fileName) const
{
    Q_D(const CachingLoaderDecorator);
    if (!d->m_wrappedLoader)
        return {QString(), QString()};
    return d->m_wrappedLoader->getMediaUri(fileName);
}

Template CachingLoaderDecorator::loadByName(const QString &name, const Engine *engine) const
{
    Q_D(const CachingLoaderDecorator);
    QString previousFileName;
    const auto it = d->m_cache.constFind(name);
    if (it != d->m_cache.constEnd()) {
        if (!d->isStale(it.value()))
            return it->t;
        previousFileName = it->fileName;
    }
    if (!d->m_wrappedLoader)
        return {};
    CachingLoaderDecoratorPrivate::Entry e;
    if (d->m_autoReload) {
        // A removed file stays watched, so that the template comes back with it.
        e.fileName = d->m_wrappedLoader->templateFileName(name);
        if (e.fileName.isEmpty())
            e.fileName = previousFileName;
        // Noted before reading: a write in between shows as a change at the next check.
        if (!e.fileName.isEmpty())
            e.stamp = stampOf(e.fileName);
    }
    e.t = d->m_wrappedLoader->loadByName(name, engine);
    d->m_cache.insert(name, e);
    return e.t;
}

QString CachingLoaderDecorator::templateFileName(const QString &name) const
{
    Q_D(const CachingLoaderDecorator);
    return d->m_wrappedLoader ? d->m_wrappedLoader->templateFileName(name) : QString();
}

void CachingLoaderDecorator::setAutoReload(bool enabled)
{
    Q_D(CachingLoaderDecorator);
    if (enabled && !d->m_autoReload)
        d->m_cache.clear();
    d->m_autoReload = enabled;
}

bool CachingLoaderDecorator::autoReload() const
{
    Q_D(const CachingLoaderDecorator);
    return d->m_autoReload;
}

QStringList CachingLoaderDecorator::fileNames() const
{
    Q_D(const CachingLoaderDecorator);
    QStringList names;
    for (const auto &e : std::as_const(d->m_cache)) {
        if (!e.fileName.isEmpty())
            names.append(e.fileName);
    }
    names.removeDuplicates();
    return names;
}

void CachingLoaderDecorator::clear()
{
    Q_D(CachingLoaderDecorator);
    d->m_cache.clear();
}

int CachingLoaderDecorator::size() const
{
    Q_D(const CachingLoaderDecorator);
    return d->m_cache.size();
}

bool CachingLoaderDecorator::isEmpty() const
{
    Q_D(const CachingLoaderDecorator);
    return d->m_cache.isEmpty();
}
