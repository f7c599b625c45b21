// FileSystemTemplateLoader: templates and media files from directories under a theme.
#include <quillet/templateloader.h>

#include <quillet/abstractlocalizer.h>
#include <quillet/engine.h>

#include "l10n/nulllocalizer_p.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringConverter>
#include <QtCore/QStringDecoder>
#include <QtCore/QTextStream>

#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Quillet
{

class FileSystemTemplateLoaderPrivate
{
public:
    explicit FileSystemTemplateLoaderPrivate(const QSharedPointer<AbstractLocalizer> &localizer)
        : m_localizer(localizer ? localizer : QSharedPointer<NullLocalizer>::create())
    {
    }

    QString pathFor(const QString &dir, const QString &name) const
    {
        return dir + QLatin1Char('/') + m_themeName + QLatin1Char('/') + name;
    }

    // The part of pathFor() below the directory, without the empty component of an empty theme.
    QString themedName(const QString &name) const
    {
        return m_themeName.isEmpty() ? name : m_themeName + QLatin1Char('/') + name;
    }

    void unloadCatalogs()
    {
        for (int i = 0; i < m_templateDirs.size(); ++i)
            m_localizer->unloadCatalog(m_themeName);
    }

    void loadCatalogs()
    {
        for (const QString &dir : std::as_const(m_templateDirs))
            m_localizer->loadCatalog(dir + QLatin1Char('/') + m_themeName, m_themeName);
    }

    QString m_themeName;
    QStringList m_templateDirs;
    QSharedPointer<AbstractLocalizer> m_localizer;
};

} // namespace Quillet

using namespace Quillet;

namespace
{

// The canonical path of an existing file relative to the canonical directory canonicalDir: empty for the
// directory itself, nothing when the file lies outside. Links and ".." are resolved first, and the
// comparison is on a component boundary, so that a sibling whose name merely starts with the directory's
// name ("/srv/tpl-x" beside "/srv/tpl") is outside too.
std::optional<QString> pathBelow(const QFileInfo &file, const QString &canonicalDir)
{
    const QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty() || canonicalDir.isEmpty())
        return std::nullopt;
    if (canonical == canonicalDir)
        return QString();
    const QString base = canonicalDir.endsWith(QLatin1Char('/')) ? canonicalDir : canonicalDir + QLatin1Char('/');
    if (!canonical.startsWith(base))
        return std::nullopt;
    return canonical.mid(base.size());
}

// The text of a template's bytes, as a QTextStream set to UTF-8 reads the file in text mode. Most templates are
// valid UTF-8 with plain line feeds: decoding them at once then gives exactly what the stream gives, without its
// buffers. Anything else (a carriage return, a byte order mark, a broken sequence, whose handling depends on the
// stream's blocks) goes through the stream, over a device that reads like the file did.
QString decodeText(const QByteArray &bytes)
{
    if (!bytes.contains('\r') && !QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(QStringConverter::Utf8);
        QString text = decoder.decode(bytes);
        if (!decoder.hasError())
            return text;
    }
    QBuffer device;
    device.setData(bytes);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Text | QIODevice::Unbuffered))
        return QString();
    QTextStream stream(&device);
    stream.setEncoding(QStringConverter::Utf8);
    return stream.readAll();
}

// A template is read whole, as bytes: the device's own buffer would only be one more allocation and copy of
// each file, and text mode, which only drops carriage returns, one more pass over it.
constexpr QIODevice::OpenMode readMode = QIODevice::ReadOnly | QIODevice::Unbuffered;

// A template read whole through Qt, for paths that only Qt's file engines can open.
QString readText(QFile *file)
{
    return decodeText(file->readAll());
}

#ifdef Q_OS_UNIX

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) { }
    ~Descriptor() { reset(-1); }
    Q_DISABLE_COPY_MOVE(Descriptor)

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

int openAt(int dirFd, const char *path, int flags)
{
    int fd;
    do {
        fd = ::openat(dirFd, path, flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; regular files, the only ones read, ignore it.
constexpr int fileFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

// Directories on the way are opened only to look names up in them, which needs search permission alone.
#if defined(O_PATH)
constexpr int searchFlags = O_PATH | O_DIRECTORY;
#elif defined(O_SEARCH)
constexpr int searchFlags = O_SEARCH | O_DIRECTORY;
#else
constexpr int searchFlags = O_RDONLY | O_DIRECTORY;
#endif

// The size of the regular file open at fd; nothing for anything else.
std::optional<qint64> regularFileSize(const Descriptor &fd)
{
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return qint64(st.st_size);
}

bool isRegularFile(const Descriptor &fd)
{
    return regularFileSize(fd).has_value();
}

// The bytes of the file open at fd, read as QFile::readAll reads them: the size the file had when it was opened
// (less, should it shrink), or up to its end when that size is 0, as for files that the system makes up when
// read. Nothing when a read fails.
std::optional<QByteArray> readAll(const Descriptor &fd, qint64 size)
{
    constexpr qint64 chunk = 16384;
    const bool toEnd = size == 0;
    // Sized by resize(), which rounds the block up as QFile::readAll does: where this buffer's hole falls decides
    // whether a large output later grows in place, and an exact size made the text workload's render 2.6 times
    // its instructions.
    QByteArray bytes;
    bytes.resize(toEnd ? chunk : size);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
        if (toEnd && done == bytes.size())
            bytes.resize(done + chunk);
    }
    bytes.truncate(done);
    return bytes;
}

// How looking for a file in one template directory ended.
enum class Lookup {
    Opened, // a regular file inside the directory, open
    Missing, // nothing there: the next directory may have it
    Refused, // there, but outside the directory, not a regular file or not readable
    Unresolved, // a link, an empty name, "." or ".." on the way, or an unexpected error
};

// Opens dir + "/" + below one name at a time, each relative to the descriptor of the directory before it,
// and follows no link: the file opened lies below dir when it is opened, even while another process swaps
// a directory on the way for a link.
Lookup openBelow(const QString &dir, const QString &below, Descriptor *file, qint64 *size)
{
    const QByteArray nativeDir = QFile::encodeName(dir);
    const QByteArray nativeBelow = QFile::encodeName(below);
    if (nativeDir.contains('\0') || nativeBelow.contains('\0'))
        return Lookup::Unresolved; // the system would see a shorter name
    const auto failed = []() { return errno == ENOENT ? Lookup::Missing : Lookup::Unresolved; };
    const auto opened = [&]() {
        const std::optional<qint64> regular = regularFileSize(*file);
        *size = regular.value_or(0);
        return regular ? Lookup::Opened : Lookup::Refused;
    };
    Descriptor at(openAt(AT_FDCWD, nativeDir.constData(), searchFlags));
    if (at.get() < 0)
        return failed();
    const QList<QByteArray> names = nativeBelow.split('/');
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray &name = names.at(i);
        if (name.isEmpty() || name == "." || name == "..")
            return Lookup::Unresolved;
        const bool last = i + 1 == names.size();
        const int fd = openAt(at.get(), name.constData(), (last ? fileFlags : searchFlags) | O_NOFOLLOW);
        if (fd < 0)
            return failed(); // ELOOP or ENOTDIR for a link
        if (last)
            file->reset(fd);
        else
            at.reset(fd);
    }
    return opened();
}

// Opens the template file, which is dir + "/" + themedName, when it lies inside dir.
Lookup openTemplate(const QString &dir, const QString &themedName, const QString &path, Descriptor *fd,
                    qint64 *size)
{
    const Lookup plain = openBelow(dir, themedName, fd, size);
    if (plain != Lookup::Unresolved)
        return plain;
    // Only the canonical path tells where the name leads; the file is then opened along that path, which
    // holds no link to follow.
    const QFile file(path);
    if (!file.exists()) // also true for a link whose target is missing: that ends the search
        return Lookup::Missing;
    const QString canonicalDir = QDir(dir).canonicalPath();
    const std::optional<QString> below = pathBelow(QFileInfo(file), canonicalDir);
    if (below && openBelow(canonicalDir, *below, fd, size) == Lookup::Opened)
        return Lookup::Opened;
    return Lookup::Refused;
}

#endif

} // namespace

FileSystemTemplateLoader::FileSystemTemplateLoader(const QSharedPointer<AbstractLocalizer> &localizer)
    : d_ptr(new FileSystemTemplateLoaderPrivate(localizer))
{
}

FileSystemTemplateLoader::~FileSystemTemplateLoader()
{
    Q_D(FileSystemTemplateLoader);
    d->unloadCatalogs();
    delete d_ptr;
}

void FileSystemTemplateLoader::setTheme(const QString &themeName)
{
    Q_D(FileSystemTemplateLoader);
    d->unloadCatalogs();
    d->m_themeName = themeName;
    d->loadCatalogs();
}

QString FileSystemTemplateLoader::themeName() const
{
    Q_D(const FileSystemTemplateLoader);
    return d->m_themeName;
}

void FileSystemTemplateLoader::setTemplateDirs(const QStringList &dirs)
{
    Q_D(FileSystemTemplateLoader);
    d->unloadCatalogs();
    d->m_templateDirs = dirs;
    d->loadCatalogs();
}

QStringList FileSystemTemplateLoader::templateDirs() const
{
    Q_D(const FileSystemTemplateLoader);
    return d->m_templateDirs;
}

bool FileSystemTemplateLoader::canLoadTemplate(const QString &name) const
{
    Q_D(const FileSystemTemplateLoader);
    for (const QString &dir : d->m_templateDirs) {
        const QString path = d->pathFor(dir, name);
#ifdef Q_OS_UNIX
        if (QFileInfo(dir).isNativePath()) {
            const QByteArray native = QFile::encodeName(path);
            const Descriptor fd(native.contains('\0') ? -1 : openAt(AT_FDCWD, native.constData(), fileFlags));
            if (fd.get() >= 0)
                return isRegularFile(fd);
            if (QFile(path).exists()) // a link whose target is missing, or a file that does not open
                return false;
            continue;
        }
#endif
        QFile file(path);
        if (file.exists()) // also true for a link whose target is missing: that ends the search
            return file.open(QIODevice::ReadOnly | QIODevice::Text);
    }
    return false;
}

Template FileSystemTemplateLoader::loadByName(const QString &name, const Engine *engine) const
{
    Q_D(const FileSystemTemplateLoader);
    if (!engine)
        return {};
    for (const QString &dir : d->m_templateDirs) {
#ifdef Q_OS_UNIX
        if (QFileInfo(dir).isNativePath()) {
            Descriptor fd;
            qint64 size = 0;
            switch (openTemplate(dir, d->themedName(name), d->pathFor(dir, name), &fd, &size)) {
            case Lookup::Missing:
                continue;
            case Lookup::Opened:
                break;
            default:
                return {};
            }
            // Read here rather than through a QFile over the descriptor, which asks the system about the file
            // three more times.
            std::optional<QByteArray> bytes = readAll(fd, size);
            fd.reset(-1);
            if (!bytes)
                return {};
            const QString text = decodeText(*bytes);
            // Gone before the compilation, whose allocations would otherwise be placed around the hole it leaves.
            bytes.reset();
            return engine->newTemplate(text, name);
        }
#endif
        QFile file(d->pathFor(dir, name));
        if (!file.exists())
            continue;
        if (!pathBelow(QFileInfo(file), QDir(dir).canonicalPath()) || !file.open(readMode))
            return {};
        return engine->newTemplate(readText(&file), name);
    }
    return {};
}

QString FileSystemTemplateLoader::templateFileName(const QString &name) const
{
    Q_D(const FileSystemTemplateLoader);
    for (const QString &dir : d->m_templateDirs) {
        const QFileInfo info(d->pathFor(dir, name));
        if (!info.exists() && !info.isSymLink())
            continue;
        // The path as named, not its target: a check then follows wherever the name leads at that time.
        if (!pathBelow(info, QDir(dir).canonicalPath()))
            return QString();
        return info.absoluteFilePath();
    }
    return QString();
}

std::pair<QString, QString> FileSystemTemplateLoader::getMediaUri(const QString &fileName) const
{
    Q_D(const FileSystemTemplateLoader);
    for (const QString &dir : d->m_templateDirs) {
        const QFile file(d->pathFor(dir, fileName));
        if (!file.exists())
            continue;
        const QFileInfo info(file);
        if (!pathBelow(info, QDir(dir).canonicalPath()))
            break;
        // The prefix is the themed directory itself: cutting the name off the file's cleaned absolute path
        // would be wrong for names that cleaning shortens ("sub/../a.css", "./a.css", "a//b.css").
        return {QDir(dir + QLatin1Char('/') + d->m_themeName).absolutePath() + QLatin1Char('/'), fileName};
    }
    return {QString(), QString()};
}
