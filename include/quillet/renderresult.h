// RenderResult: how one render ended, handed to the caller that asked for it.
#ifndef QUILLET_RENDERRESULT_H
#define QUILLET_RENDERRESULT_H

#include <quillet/errorposition.h>
#include <quillet/exception.h>
#include <quillet/quillet_export.h>
#include <quillet/undefinedlookup.h>

#include <QtCore/QList>

#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>

namespace Quillet
{

class RenderResultData;

/// The outcome of one render: NoError, or the code and message of the failure that ended it. Filled by
/// TemplateImpl::render(Context *, RenderResult *) and its stream form, which report to their own caller and
/// leave the template's recorded error untouched, so that several threads can render one template at once.
///
/// An implicitly shared value class.
class QUILLET_EXPORT RenderResult
{
public:
    /// A render that succeeded.
    RenderResult();
    /// A render that failed with @p error and @p errorString, at @p position when it is known.
    RenderResult(Error error, const QString &errorString, const ErrorPosition &position = ErrorPosition());
    RenderResult(const RenderResult &other);
    RenderResult &operator=(const RenderResult &other);
    ~RenderResult();

    /// The code of the failure, or NoError.
    Error error() const;
    /// The message of the failure, or an empty string.
    QString errorString() const;
    /// Where the failure happened: the tag or variable that holds it, and the templates that led there. Invalid
    /// when the render succeeded or the place is not known.
    ErrorPosition errorPosition() const;
    /// The lookups that found nothing, in the order met, when the render's undefined-lookup policy is Report
    /// (Context::undefinedLookups() holds the same list).
    QList<UndefinedLookup> undefinedLookups() const;
    /// Replaces that list; the render forms fill it.
    void setUndefinedLookups(const QList<UndefinedLookup> &lookups);
    /// Whether the render failed.
    bool hasError() const;

    bool operator==(const RenderResult &other) const;
    bool operator!=(const RenderResult &other) const { return !(*this == other); }

private:
    QSharedDataPointer<RenderResultData> d;
};

} // namespace Quillet

#endif
