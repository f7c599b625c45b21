// RenderResult: the error of one render as an implicitly shared value.
#include <quillet/renderresult.h>

namespace Quillet
{

class RenderResultData : public QSharedData
{
public:
    Error error = NoError;
    QString errorString;
    ErrorPosition position;
    QList<UndefinedLookup> undefinedLookups;
};

} // namespace Quillet

using namespace Quillet;

// A success has no data at all: a render that succeeds allocates nothing for its result, and renders on
// several threads share no counter.
RenderResult::RenderResult() = default;

RenderResult::RenderResult(Error error, const QString &errorString, const ErrorPosition &position)
    : d(new RenderResultData)
{
    d->error = error;
    d->errorString = errorString;
    d->position = position;
}

RenderResult::RenderResult(const RenderResult &other) = default;
RenderResult &RenderResult::operator=(const RenderResult &other) = default;
RenderResult::~RenderResult() = default;

Error RenderResult::error() const
{
    return d ? d->error : NoError;
}

QString RenderResult::errorString() const
{
    return d ? d->errorString : QString();
}

ErrorPosition RenderResult::errorPosition() const
{
    return d ? d->position : ErrorPosition();
}

QList<UndefinedLookup> RenderResult::undefinedLookups() const
{
    return d ? d->undefinedLookups : QList<UndefinedLookup>();
}

void RenderResult::setUndefinedLookups(const QList<UndefinedLookup> &lookups)
{
    if (!d)
        d = new RenderResultData;
    d->undefinedLookups = lookups;
}

bool RenderResult::hasError() const
{
    return error() != NoError;
}

bool RenderResult::operator==(const RenderResult &other) const
{
    return d == other.d
        || (error() == other.error() && errorString() == other.errorString()
            && errorPosition() == other.errorPosition() && undefinedLookups() == other.undefinedLookups());
}
