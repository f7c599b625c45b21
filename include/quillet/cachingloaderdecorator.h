// CachingLoaderDecorator: remembers the templates another loader returned.
#ifndef QUILLET_CACHINGLOADERDECORATOR_H
#define QUILLET_CACHINGLOADERDECORATOR_H

#include <quillet/templateloader.h>

namespace Quillet
{

class CachingLoaderDecoratorPrivate;

/// Wraps a loader and caches, per name, the template it returned (a null
/// handle too), so that each template is read and compiled once.
///
/// With auto-reload on, each loadByName() of a cached name first checks the
/// template's file (one stat) and loads it again when the file changed, was
/// removed or came back. Templates that a template includes or extends are
/// loaded by name on each render, so they are checked in the same way.
class QUILLET_EXPORT CachingLoaderDecorator : public AbstractTemplateLoader
{
public:
    explicit CachingLoaderDecorator(const QSharedPointer<AbstractTemplateLoader> &loader);
    ~CachingLoaderDecorator() override;

    bool canLoadTemplate(const QString &name) const override;
    std::pair<QString, QString> getMediaUri(const QString &fileName) const override;
    Template loadByName(const QString &name, const Engine *engine) const override;
    QString templateFileName(const QString &name) const override;

    /// Off by default. Turning it on empties the cache, so that every template
    /// is loaded again with the state of its file noted.
    void setAutoReload(bool enabled);
    bool autoReload() const;

    /// The files of the cached templates, for watching them (auto-reload only).
    QStringList fileNames() const;

    /// Empties the cache; handles given out stay valid.
    void clear();
    /// Number of cached names.
    int size() const;
    bool isEmpty() const;

private:
    Q_DISABLE_COPY(CachingLoaderDecorator)
    Q_DECLARE_PRIVATE(CachingLoaderDecorator)
    CachingLoaderDecoratorPrivate *const d_ptr;
};

} // namespace Quillet

#endif
