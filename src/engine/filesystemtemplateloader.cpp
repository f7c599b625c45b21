// FileSystemTemplateLoader: templates and media files from directories under a theme.
#include <quillet/templateloader.h>

#include <quillet/abstractlocalizer.h>
#include <quillet/engine.h>

#include "l10n/nulllocalizer_p.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringConverter>
#include <QtCore/QStringDecoder>
#include <QtCore/QTextStream>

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
        : m_localizer(localizer ? localizer : QSharedPointer<AbstractLocalizer>(new NullLocalizer))
    {
    }

    QString pathFor(const QString &dir, const QString &name) const
    {
        return dir + QLatin1Char('/') + m_themeName + QLatin1Char('/') + name;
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

// True when the existing file at filePath lies inside directory dir. Paths are
// compared canonically and on a path-component boundary, so that neither
// "..", a symbolic link nor a sibling whose name merely starts with the
// directory's name ("/srv/tpl-x" beside "/srv/tpl") lets a name escape.
bool liesInside(const QString &filePath, const QString &dir)
{
    const QString file = QFileInfo(filePath).canonicalFilePath();
    const QString base = QDir(dir).canonicalPath();
    if (file.isEmpty() || base.isEmpty())
        return false;
    if (file == base)
        return true;
    if (base.endsWith(QLatin1Char('/')))
        return file.startsWith(base);
    return file.size() > base.size() && file.startsWith(base) && file.at(base.size()) == QLatin1Char('/');
}

// What a direct look at one candidate path found out.
enum class Probe {
    Missing, // the path does not exist (QFile::exists would say false)
    Found, // it exists and lies inside its directory
    Unsure, // anything else: the caller takes the general way
};

#ifdef Q_OS_UNIX

int openNoIntr(const char *path, int flags)
{
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Whether an errno of open() or lstat() means that the path does not exist, as a stat() of it would tell.
bool meansMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// The path as Qt's file engine hands it to the system, or empty when the path is one that Qt treats itself
// (resources) or refuses (an embedded NUL).
QByteArray nativePath(const QString &path)
{
    if (path.startsWith(QLatin1Char(':')))
        return {};
    QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.contains('\0'))
        return {};
    return native;
}

// The file at descriptor opened exists: a regular file's descriptor goes to *fd, a directory's (which QFile
// refuses to open) is closed and leaves *fd at -1.
Probe keepOpened(int opened, int *fd)
{
    struct stat st;
    if (::fstat(opened, &st) != 0) {
        ::close(opened);
        return Probe::Unsure;
    }
    if (S_ISDIR(st.st_mode))
        ::close(opened);
    else
        *fd = opened;
    return Probe::Found;
}

// Looks at dir + "/" + theme + "/" + name without resolving it canonically. When the part below the
// directory consists of plain names (none empty, ".", or "..") and none of them is a symbolic link, the
// canonical path of the file is the directory's canonical path followed by that part, so the file lies
// inside; that is what the checks below establish, with one lstat per component above the file and an
// open of the file that refuses a link (O_NOFOLLOW). A link, an odd name or an unexpected error gives
// Unsure. With @p open false the file itself is looked at with lstat instead of being opened.
// On Found, *fd is the open file, or -1 for a directory (which exists but does not open as a file) or when
// the file was not to be opened.
Probe probeInside(const QString &dir, const QString &theme, const QString &name, bool open, int *fd)
{
    *fd = -1;
    if (dir.isEmpty())
        return Probe::Unsure;
    const QByteArray nativeDir = nativePath(dir);
    if (nativeDir.isEmpty())
        return Probe::Unsure;
    // Theme and name are separate so that an empty theme adds no component.
    const QByteArray below = theme.isEmpty() ? QFile::encodeName(name)
                                             : QFile::encodeName(theme) + '/' + QFile::encodeName(name);
    if (below.isEmpty() || below.contains('\0'))
        return Probe::Unsure;
    for (qsizetype from = 0; from <= below.size();) {
        qsizetype to = below.indexOf('/', from);
        if (to < 0)
            to = below.size();
        const QByteArrayView part(below.constData() + from, to - from);
        if (part.isEmpty() || part == "." || part == "..")
            return Probe::Unsure;
        from = to + 1;
    }

    // The same bytes as the loader's path (dir + "/" + theme + "/" + name) for everything but an empty theme,
    // where the path holds two slashes in a row that the system reads as one.
    QByteArray path = nativeDir + '/' + below;
    const qsizetype start = nativeDir.size() + 1;
    for (qsizetype slash = path.indexOf('/', start); slash >= 0; slash = path.indexOf('/', slash + 1)) {
        path[slash] = '\0';
        struct stat st;
        const int rc = ::lstat(path.constData(), &st);
        const int error = errno;
        path[slash] = '/';
        if (rc != 0)
            return meansMissing(error) ? Probe::Missing : Probe::Unsure;
        if (S_ISLNK(st.st_mode))
            return Probe::Unsure;
        if (!S_ISDIR(st.st_mode))
            return Probe::Missing; // the rest of the path cannot resolve
    }

    if (!open) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            return meansMissing(errno) ? Probe::Missing : Probe::Unsure;
        return S_ISLNK(st.st_mode) ? Probe::Unsure : Probe::Found;
    }

    const int opened = openNoIntr(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0)
        return meansMissing(errno) ? Probe::Missing : Probe::Unsure; // ELOOP: a link, maybe dangling
    return keepOpened(opened, fd);
}

// QFile::exists(path) followed by QFile::open(ReadOnly | Text) with one open: an open that fails for a
// missing path answers Missing, an open that succeeds answers Found, and a directory (which QFile refuses
// to open) gives Found with *fd == -1. A link is left to the general way, since QFile::exists is true for
// a link whose target is missing; other failures give Unsure too.
Probe probeReadable(const QString &path, int *fd)
{
    *fd = -1;
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        return Probe::Unsure;
    const int opened = openNoIntr(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0)
        return meansMissing(errno) ? Probe::Missing : Probe::Unsure;
    return keepOpened(opened, fd);
}

#else

Probe probeInside(const QString &, const QString &, const QString &, bool, int *fd)
{
    *fd = -1;
    return Probe::Unsure;
}

Probe probeReadable(const QString &, int *fd)
{
    *fd = -1;
    return Probe::Unsure;
}

#endif

QString readText(QFile *file)
{
    QTextStream stream(file);
    stream.setEncoding(QStringConverter::Utf8);
    return stream.readAll();
}

QString readTextThroughQFile(int fd)
{
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
#ifdef Q_OS_UNIX
        ::close(fd);
#endif
        return {};
    }
    return readText(&file);
}

// Reads an open descriptor as readText() reads a file opened by name with QIODevice::ReadOnly | Text:
// QTextStream, set to UTF-8, looks for a byte order mark in the first block and decodes the blocks that
// the device hands it, 16 KiB each from a regular file. A regular file without a carriage return (which
// text mode drops, in ways that depend on those blocks) is read whole here and decoded the same way,
// without the device's and the stream's buffers; anything else goes through QFile. Takes the descriptor.
QString readText(int fd)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return readTextThroughQFile(fd);
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += n;
    }
    bytes.truncate(used);
    if (bytes.contains('\r') && ::lseek(fd, 0, SEEK_SET) == 0)
        return readTextThroughQFile(fd);
    ::close(fd);
    bytes.removeIf([](char c) { return c == '\r'; }); // only when the file could not be read again

    const auto detected = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(detected ? *detected : QStringConverter::Utf8);
    // Invalid sequences across a block boundary decode differently than within a block.
    constexpr qsizetype block = 16384;
    if (bytes.size() <= block)
        return decoder.decode(bytes);
    QString text;
    for (qsizetype at = 0; at < bytes.size(); at += block)
        text += decoder.decode(QByteArrayView(bytes).sliced(at, qMin(block, bytes.size() - at)));
    return text;
#else
    return readTextThroughQFile(fd);
#endif
}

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
    // One look at each directory: the first that has the name decides.
    for (const QString &dir : d->m_templateDirs) {
        const QString path = d->pathFor(dir, name);
        int fd;
        switch (probeReadable(path, &fd)) {
        case Probe::Missing:
            continue;
        case Probe::Found:
            if (fd < 0)
                return false;
#ifdef Q_OS_UNIX
            ::close(fd);
#endif
            return true;
        case Probe::Unsure:
            break;
        }
        QFile file(path);
        if (file.exists())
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
        int fd;
        switch (probeInside(dir, d->m_themeName, name, true, &fd)) {
        case Probe::Missing:
            continue;
        case Probe::Found:
            if (fd < 0)
                return {};
            return engine->newTemplate(readText(fd), name);
        case Probe::Unsure:
            break;
        }
        QFile file(d->pathFor(dir, name));
        if (!file.exists())
            continue;
        if (!liesInside(file.fileName(), dir) || !file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return engine->newTemplate(readText(&file), name);
    }
    return {};
}

std::pair<QString, QString> FileSystemTemplateLoader::getMediaUri(const QString &fileName) const
{
    Q_D(const FileSystemTemplateLoader);
    // The prefix is the themed directory itself: cutting the name off the
    // file's cleaned absolute path would be wrong for names that cleaning
    // shortens ("sub/../a.css", "./a.css", "a//b.css").
    const auto found = [&](const QString &dir) -> std::pair<QString, QString> {
        return {QDir(dir + QLatin1Char('/') + d->m_themeName).absolutePath() + QLatin1Char('/'), fileName};
    };
    QFile file;
    for (int i = 0; !file.exists() && i < d->m_templateDirs.size(); ++i) {
        const QString &dir = d->m_templateDirs.at(i);
        int fd;
        const Probe probe = probeInside(dir, d->m_themeName, fileName, false, &fd);
        if (probe == Probe::Missing)
            continue;
        if (probe == Probe::Found)
            return found(dir);
        file.setFileName(d->pathFor(dir, fileName));
        if (file.exists() && liesInside(file.fileName(), dir))
            return found(dir);
    }
    return {QString(), QString()};
}
