// Filter: the base class of every filter that a filter expression applies to a value.
#ifndef QUILLET_FILTER_H
#define QUILLET_FILTER_H

#include <quillet/quillet_export.h>
#include <quillet/safestring.h>

#include <QtCore/QVariant>

namespace Quillet
{

class OutputStream;

/// A filter, as in value|name:argument. Filters come from tag libraries and
/// are shared (through QSharedPointer) by every expression that names them.
///
/// The escaping helpers escape the way the stream of the render in progress
/// does, so a render through an OutputStream subclass escapes for its format.
/// That stream is the calling thread's: the filter expression sets it for the
/// length of each applyFilter() call (StreamScope) and restores it afterwards,
/// so one filter object serves any number of renders on any threads at once
/// and nothing is written into the shared object while rendering.
class QUILLET_EXPORT Filter
{
public:
    virtual ~Filter();

    /// Returns @p input filtered. @p argument is invalid when the expression
    /// gives none; @p autoescape is the context's auto-escape setting.
    ///
    /// The operation is const: one filter object serves every expression
    /// that names it, so it must not keep state between applications.
    /// It may throw Exception, which ends the render.
    virtual QVariant applyFilter(const QVariant &input, const QVariant &argument = QVariant(),
                                 bool autoescape = false) const = 0;

    /// Whether the output may keep the safe mark of a safe input. False here.
    virtual bool isSafe() const;

    /// Sets the stream the helpers below escape with when the filter is
    /// applied outside any render (a filter driven directly). A render's own
    /// stream always takes precedence; renders never call this. Not owned.
    void setStream(OutputStream *stream);

    /// Makes @p stream the calling thread's current filter stream until the
    /// scope ends, then restores the one before (scopes nest). Not owned.
    class QUILLET_EXPORT StreamScope
    {
    public:
        explicit StreamScope(OutputStream *stream);
        ~StreamScope();
        StreamScope(const StreamScope &) = delete;
        StreamScope &operator=(const StreamScope &) = delete;

    private:
        OutputStream *const m_previous;
    };

    /// The current stream's escape of @p input, marked NotSafe.
    SafeString escape(const QString &input) const;

    /// The current stream's escape of @p input's text, keeping its safety mark.
    SafeString escape(const SafeString &input) const;

    /// @p input unchanged when it is marked Safe, otherwise its escape marked NotSafe.
    SafeString conditionalEscape(const SafeString &input) const;

private:
    QString streamEscape(const QString &input) const;

    OutputStream *m_stream = nullptr;
};

/// A filter that reads its text input the way getSafeString() does: a QString
/// as text marked neither safe nor for escaping. Text that an earlier filter
/// of a chain returns without marks then reaches it as that QString, not
/// wrapped in a SafeString first. Derive a filter from this class instead of
/// Filter to say so. It is a class of its own, not a virtual of Filter, so
/// that filters built against a Filter without it keep working unchanged.
class QUILLET_EXPORT PlainTextFilter : public Filter
{
public:
    ~PlainTextFilter() override;
};

} // namespace Quillet

#endif
