// Context: the stack of named values a template renders against, with the render settings.
#ifndef QUILLET_CONTEXT_H
#define QUILLET_CONTEXT_H

#include <quillet/quillet_export.h>
#include <quillet/undefinedlookup.h>

#include <QtCore/QList>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantHash>

#include <utility>

class QObject;

namespace Quillet
{

class AbstractLocalizer;
class RenderLimits;
class RenderContext;
class ContextPrivate;

/// A stack of scopes of named values, plus the settings of one render:
/// auto-escaping, media URLs, the localizer and the per-node render data.
/// Copies share no render context and no localizer with their source.
class QUILLET_EXPORT Context
{
public:
    /// How tag libraries are to write media URLs.
    enum UrlType {
        AbsoluteUrls,
        RelativeUrls
    };

    /// One empty scope.
    Context();
    /// One scope holding @p variables.
    explicit Context(const QVariantHash &variables);
    /// The source's scopes, settings and media; a render context and a
    /// plain localizer of its own.
    Context(const Context &other);
    /// Copies scopes, settings and media; keeps this context's render
    /// context and localizer.
    Context &operator=(const Context &other);
    ~Context();

    /// The value of @p name in the innermost scope that holds it, or an
    /// invalid QVariant. A QString comes back as a SafeString that is not
    /// marked safe.
    QVariant lookup(const QString &name) const;

    /// Sets @p name in the innermost scope; outer scopes are only shadowed.
    void insert(const QString &name, const QVariant &variant);
    /// The same for an object, held as QObject* (not owned).
    void insert(const QString &name, QObject *object);

    /// Opens a new innermost scope.
    void push();
    /// Closes the innermost scope.
    void pop();

    /// A copy of the scope at @p depth (0 = innermost); an empty hash for
    /// any index outside the stack.
    QVariantHash stackHash(int depth) const;

    bool autoEscape() const;
    void setAutoEscape(bool autoescape);

    /// A flag for tag libraries; the library itself only stores and copies it.
    bool isMutating() const;
    void setMutating(bool mutating);

    /// Records a media file the output refers to; duplicates are kept.
    void addExternalMedia(const QString &absolutePart, const QString &relativePart);
    void clearExternalMedia();
    QList<std::pair<QString, QString>> externalMedia() const;

    UrlType urlType() const;
    void setUrlType(UrlType type);

    QString relativeMediaPath() const;
    void setRelativeMediaPath(const QString &path);

    /// The limits of renders with this context. Until they are set, the
    /// engine's default limits (Engine::setRenderLimits()) apply; setting
    /// RenderLimits() renders without limits whatever the engine's default.
    void setRenderLimits(const RenderLimits &limits);
    /// The limits set on this context, or no limits when none were set.
    RenderLimits renderLimits() const;
    /// Whether setRenderLimits() was called.
    bool hasRenderLimits() const;

    /// The per-node data of the current render; owned by this context.
    RenderContext *renderContext() const;

    /// Installs @p localizer; a null pointer installs a new plain localizer.
    void setLocalizer(QSharedPointer<AbstractLocalizer> localizer);
    /// The installed localizer; never null.
    QSharedPointer<AbstractLocalizer> localizer() const;

    /// The undefined-lookup policy of renders with this context, in place of
    /// the engine's default (Engine::setUndefinedLookupPolicy()).
    void setUndefinedLookupPolicy(UndefinedLookupPolicy policy);
    /// Back to the engine's default.
    void unsetUndefinedLookupPolicy();
    /// The policy set on this context; otherwise, once a render began, the
    /// engine default that render took; otherwise Lenient.
    UndefinedLookupPolicy undefinedLookupPolicy() const;

    /// The lookups that found nothing in the last render with this context
    /// under Report, each place once, in the order they first happened; under
    /// Strict, the one that failed the render. Cleared when a render begins.
    QList<UndefinedLookup> undefinedLookups() const;
    /// Appends @p lookup to undefinedLookups() unless it is there: for tags
    /// that render part of a template with a context of their own.
    void addUndefinedLookup(const UndefinedLookup &lookup);

    /// A scope that lasts as long as this object: push() when it is
    /// created, pop() when it is destroyed, also when a render throws.
    /// @code
    /// Context::Scope scope(c);
    /// c->insert(name, value);
    /// body.render(stream, c);
    /// @endcode
    class Scope
    {
    public:
        explicit Scope(Context *context)
            : m_context(context)
        {
            m_context->push();
        }
        ~Scope() { m_context->pop(); }

    private:
        Q_DISABLE_COPY_MOVE(Scope)
        Context *const m_context;
    };

private:
    Q_DECLARE_PRIVATE(Context)
    ContextPrivate *const d_ptr;
};

} // namespace Quillet

#endif
