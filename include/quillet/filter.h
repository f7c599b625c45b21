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
/// The current stream is one pointer in the shared object: a filter object
/// serves one render at a time.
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

    /// Sets the stream whose escaping the helpers below use; the filter
    /// expression calls it before every application. Not owned.
    void setStream(OutputStream *stream);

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

} // namespace Quillet

#endif
