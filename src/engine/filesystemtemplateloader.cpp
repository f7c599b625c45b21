// FileSystemTemplateLoader: templates and media files from directories under a theme.
#include <quillet/templateloader.h>

#include <quillet/abstractlocalizer.h>
#include <quillet/engine.h>

#include "l10n/nulllocalizer_p.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringConverter>
#include <QtCore/QTextStream>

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
        QFile file(d->pathFor(dir, name));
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
        QFile file(d->pathFor(dir, name));
        if (!file.exists())
            continue;
        if (!liesInside(file.fileName(), dir) || !file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QTextStream stream(&file);
        stream.setEncoding(QStringConverter::Utf8);
        const QString content = stream.readAll();
        return engine->newTemplate(content, name);
    }
    return {};
}

std::pair<QString, QString> FileSystemTemplateLoader::getMediaUri(const QString &fileName) const
{
    Q_D(const FileSystemTemplateLoader);
    QFile file;
    for (int i = 0; !file.exists() && i < d->m_templateDirs.size(); ++i) {
        const QString &dir = d->m_templateDirs.at(i);
        file.setFileName(d->pathFor(dir, fileName));
        if (file.exists() && liesInside(file.fileName(), dir)) {
            // The prefix is the themed directory itself: cutting the name off the
            // file's cleaned absolute path would be wrong for names that cleaning
            // shortens ("sub/../a.css", "./a.css", "a//b.css").
            const QString prefix = QDir(dir + QLatin1Char('/') + d->m_themeName).absolutePath() + QLatin1Char('/');
            return {prefix, fileName};
        }
    }
    return {QString(), QString()};
}
