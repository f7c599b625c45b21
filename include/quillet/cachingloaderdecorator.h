// CachingLoaderDecorator: remembers the templates another loader returned.
#ifndef QUILLET_CACHINGLOADERDECORATOR_H
#define QUILLET_CACHINGLOADERDECORATOR_H

#include <quillet/templateloader.h>

namespace Quillet
{

class CachingLoaderDecoratorPrivate;

/// Wraps a loader and caches, per name, the template it returned (a null
/// handle too), so that each template is read and compiled once.
class QUILLET_EXPORT CachingLoaderDecorator : public AbstractTemplateLoader
{
public:
    explicit CachingLoaderDecorator(const QSharedPointer<AbstractTemplateLoader> &loader);
    ~CachingLoaderDecorator() override;

    bool canLoadTemplate(const QString &name) const override;
    std::pair<QString, QString> getMediaUri(const QString &fileName) const override;
    Template loadByName(const QString &name, const Engine *engine) const override;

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
