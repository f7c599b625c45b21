// Context: scopes of named values and the settings of one render.
#include <quillet/context.h>

#include <quillet/rendercontext.h>
#include <quillet/safestring.h>

#include "l10n/nulllocalizer_p.h"

#include <QtCore/QObject>

namespace Quillet
{

class ContextPrivate
{
public:
    explicit ContextPrivate(const QVariantHash &variables)
        : m_localizer(new NullLocalizer)
    {
        m_scopes.append(variables);
    }

    // Scopes with the innermost at the back, so that push and pop never move
    // the other hashes; the public interface counts from the innermost.
    QList<QVariantHash> m_scopes;
    bool m_autoescape = true;
    bool m_mutating = false;
    QList<std::pair<QString, QString>> m_externalMedia;
    Context::UrlType m_urlType = Context::AbsoluteUrls;
    QString m_relativeMediaPath;
    mutable RenderContext m_renderContext;
    QSharedPointer<AbstractLocalizer> m_localizer;
};

Context::Context()
    : d_ptr(new ContextPrivate(QVariantHash()))
{
}

Context::Context(const QVariantHash &variables)
    : d_ptr(new ContextPrivate(variables))
{
}

Context::Context(const Context &other)
    : d_ptr(new ContextPrivate(QVariantHash()))
{
    *this = other;
}

Context &Context::operator=(const Context &other)
{
    if (&other == this)
        return *this;
    Q_D(Context);
    const ContextPrivate *o = other.d_func();
    d->m_autoescape = o->m_autoescape;
    d->m_externalMedia = o->m_externalMedia;
    d->m_mutating = o->m_mutating;
    d->m_scopes = o->m_scopes;
    d->m_urlType = o->m_urlType;
    d->m_relativeMediaPath = o->m_relativeMediaPath;
    return *this;
}

Context::~Context()
{
    delete d_ptr;
}

QVariant Context::lookup(const QString &name) const
{
    Q_D(const Context);
    const QList<QVariantHash> &scopes = d->m_scopes;
    for (auto scope = scopes.crbegin(), end = scopes.crend(); scope != end; ++scope) {
        const auto it = scope->constFind(name);
        if (it == scope->cend())
            continue;
        // Strings from the application are untrusted text: hand them out
        // as unsafe SafeStrings so that auto-escaping sees them.
        if (it->typeId() == QMetaType::QString)
            return QVariant::fromValue(
                SafeString(*static_cast<const QString *>(it->constData()), SafeString::NotSafe));
        return *it;
    }
    return QVariant();
}

void Context::insert(const QString &name, const QVariant &variant)
{
    Q_D(Context);
    // Inserting after the last scope was popped is a caller error; open a
    // fresh scope rather than lose the value or touch freed memory.
    if (d->m_scopes.isEmpty())
        d->m_scopes.append(QVariantHash());
    d->m_scopes.last().insert(name, variant);
}

void Context::insert(const QString &name, QObject *object)
{
    insert(name, QVariant::fromValue(object));
}

void Context::push()
{
    Q_D(Context);
    d->m_scopes.append(QVariantHash());
}

void Context::pop()
{
    Q_D(Context);
    // An unmatched pop is ignored.
    if (!d->m_scopes.isEmpty())
        d->m_scopes.removeLast();
}

QVariantHash Context::stackHash(int depth) const
{
    Q_D(const Context);
    const qsizetype size = d->m_scopes.size();
    if (depth < 0 || depth >= size)
        return QVariantHash();
    return d->m_scopes.at(size - 1 - depth);
}

bool Context::autoEscape() const
{
    Q_D(const Context);
    return d->m_autoescape;
}

void Context::setAutoEscape(bool autoescape)
{
    Q_D(Context);
    d->m_autoescape = autoescape;
}

bool Context::isMutating() const
{
    Q_D(const Context);
    return d->m_mutating;
}

void Context::setMutating(bool mutating)
{
    Q_D(Context);
    d->m_mutating = mutating;
}

void Context::addExternalMedia(const QString &absolutePart, const QString &relativePart)
{
    Q_D(Context);
    d->m_externalMedia.append(std::make_pair(absolutePart, relativePart));
}

void Context::clearExternalMedia()
{
    Q_D(Context);
    d->m_externalMedia.clear();
}

QList<std::pair<QString, QString>> Context::externalMedia() const
{
    Q_D(const Context);
    return d->m_externalMedia;
}

Context::UrlType Context::urlType() const
{
    Q_D(const Context);
    return d->m_urlType;
}

void Context::setUrlType(UrlType type)
{
    Q_D(Context);
    d->m_urlType = type;
}

QString Context::relativeMediaPath() const
{
    Q_D(const Context);
    return d->m_relativeMediaPath;
}

void Context::setRelativeMediaPath(const QString &path)
{
    Q_D(Context);
    d->m_relativeMediaPath = path;
}

RenderContext *Context::renderContext() const
{
    Q_D(const Context);
    return &d->m_renderContext;
}

void Context::setLocalizer(QSharedPointer<AbstractLocalizer> localizer)
{
    Q_D(Context);
    if (localizer)
        d->m_localizer = std::move(localizer);
    else
        d->m_localizer = QSharedPointer<AbstractLocalizer>(new NullLocalizer);
}

QSharedPointer<AbstractLocalizer> Context::localizer() const
{
    Q_D(const Context);
    return d->m_localizer;
}

} // namespace Quillet
