// CachingLoaderDecorator: per-name cache in front of another template loader.
#include <quillet/cachingloaderdecorator.h>

#include <QtCore/QHash>

namespace Quillet
{

class CachingLoaderDecoratorPrivate
{
public:
    explicit CachingLoaderDecoratorPrivate(const QSharedPointer<AbstractTemplateLoader> &loader)
        : m_wrappedLoader(loader)
    {
    }

    QSharedPointer<AbstractTemplateLoader> m_wrappedLoader;
    // A null handle is cached too: a missing name is not asked for again.
    mutable QHash<QString, Template> m_cache;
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
    const auto it = d->m_cache.constFind(name);
    if (it != d->m_cache.constEnd())
        return it.value();
    if (!d->m_wrappedLoader)
        return {};
    const Template t = d->m_wrappedLoader->loadByName(name, engine);
    d->m_cache.insert(name, t);
    return t;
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
