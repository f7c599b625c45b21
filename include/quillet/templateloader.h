// Template loaders: the loader interface, the file-system loader and the in-memory loader.
#ifndef QUILLET_TEMPLATELOADER_H
#define QUILLET_TEMPLATELOADER_H

#include <quillet/quillet_export.h>
#include <quillet/template.h>

#include <QtCore/QSharedPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <utility>

namespace Quillet
{

class AbstractLocalizer;
class Engine;

/// The interface of the objects an Engine asks for templates by name.
class QUILLET_EXPORT AbstractTemplateLoader
{
public:
    virtual ~AbstractTemplateLoader() { }

    /// The compiled template called @p name, or a null handle.
    virtual Template loadByName(const QString &name, const Engine *engine) const = 0;

    /// Where a media file lies: a directory prefix and the relative file
    /// name, whose concatenation is the file's path; two empty strings when
    /// the loader does not know the file.
    virtual std::pair<QString, QString> getMediaUri(const QString &fileName) const = 0;

    /// Whether loadByName() is worth calling for @p name.
    virtual bool canLoadTemplate(const QString &name) const = 0;

    /// The file loadByName(@p name) would read, or an empty string when the
    /// name is not found or the loader does not read files. The caching loader
    /// checks this file when it reloads changed templates.
    virtual QString templateFileName(const QString &name) const
    {
        Q_UNUSED(name)
        return QString();
    }
};

class FileSystemTemplateLoaderPrivate;

/// Reads UTF-8 template files from a list of directories, under a theme
/// sub-directory, and keeps the localizer's catalogs in step with them.
/// Names that resolve outside the directories are never read.
class QUILLET_EXPORT FileSystemTemplateLoader : public AbstractTemplateLoader
{
public:
    explicit FileSystemTemplateLoader(
        const QSharedPointer<AbstractLocalizer> &localizer = QSharedPointer<AbstractLocalizer>());
    ~FileSystemTemplateLoader() override;

    Template loadByName(const QString &name, const Engine *engine) const override;
    std::pair<QString, QString> getMediaUri(const QString &fileName) const override;
    bool canLoadTemplate(const QString &name) const override;
    QString templateFileName(const QString &name) const override;

    /// Looks templates up under @p themeName in every directory; unloads the
    /// localizer's catalogs of the old theme and loads those of the new one.
    void setTheme(const QString &themeName);
    QString themeName() const;

    /// Searches @p dirs in order; moves the theme's catalogs to the new directories.
    void setTemplateDirs(const QStringList &dirs);
    QStringList templateDirs() const;

private:
    Q_DISABLE_COPY(FileSystemTemplateLoader)
    Q_DECLARE_PRIVATE(FileSystemTemplateLoader)
    FileSystemTemplateLoaderPrivate *const d_ptr;
};

class InMemoryTemplateLoaderPrivate;

/// Serves templates registered as strings.
class QUILLET_EXPORT InMemoryTemplateLoader : public AbstractTemplateLoader
{
public:
    /// A loader with no templates.
    InMemoryTemplateLoader();
    ~InMemoryTemplateLoader() override;

    Template loadByName(const QString &name, const Engine *engine) const override;
    std::pair<QString, QString> getMediaUri(const QString &fileName) const override;
    bool canLoadTemplate(const QString &name) const override;

    /// Stores @p content under @p name, replacing an earlier text.
    void setTemplate(const QString &name, const QString &content);

private:
    Q_DISABLE_COPY(InMemoryTemplateLoader)
    Q_DECLARE_PRIVATE(InMemoryTemplateLoader)
    InMemoryTemplateLoaderPrivate *const d_ptr;
};

} // namespace Quillet

#endif
