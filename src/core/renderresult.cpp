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

namespace
{
// Every successful result shares one data block, so that a render that succeeds allocates nothing for it.
QSharedDataPointer<RenderResultData> successData()
{
    static const QSharedDataPointer<RenderResultData> data(new RenderResultData);
    return data;
}
} // namespace

RenderResult::RenderResult()
    : d(successData())
{
}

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
    return d->error;
}

QString RenderResult::errorString() const
{
    return d->errorString;
}

ErrorPosition RenderResult::errorPosition() const
{
    return d->position;
}

QList<UndefinedLookup> RenderResult::undefinedLookups() const
{
    return d->undefinedLookups;
}

void RenderResult::setUndefinedLookups(const QList<UndefinedLookup> &lookups)
{
    d->undefinedLookups = lookups;
}

bool RenderResult::hasError() const
{
    return d->error != NoError;
}

bool RenderResult::operator==(const RenderResult &other) const
{
    return d == other.d || (d->error == other.d->error && d->errorString == other.d->errorString
                                && d->position == other.d->position
                                && d->undefinedLookups == other.d->undefinedLookups);
}
