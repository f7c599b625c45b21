// Filter: the escaping helpers that follow the stream of the render in progress.
#include <quillet/filter.h>

#include <quillet/outputstream.h>

using namespace Quillet;

namespace
{
// The stream of the filter application in progress on this thread: per call, not per filter object, because
// one compiled filter serves renders on several threads at once. Set twice per filtered expression, so of the
// initial-exec model like the render's budget pointer: one load instead of a call into the dynamic loader.
thread_local OutputStream *currentStream __attribute__((tls_model("initial-exec"))) = nullptr;
} // namespace

Filter::StreamScope::StreamScope(OutputStream *stream)
    : m_previous(currentStream)
{
    currentStream = stream;
}

Filter::StreamScope::~StreamScope()
{
    currentStream = m_previous;
}

Filter::~Filter() = default;

bool Filter::isSafe() const
{
    return false;
}

PlainTextFilter::~PlainTextFilter() = default;

void Filter::setStream(OutputStream *stream)
{
    m_stream = stream;
}

QString Filter::streamEscape(const QString &input) const
{
    if (const OutputStream *stream = currentStream ? currentStream : m_stream)
        return stream->escape(input);
    // Applied outside any render (a filter driven directly): escape as a
    // plain stream would.
    return OutputStream().escape(input);
}

SafeString Filter::escape(const QString &input) const
{
    return SafeString(streamEscape(input), SafeString::NotSafe);
}

SafeString Filter::escape(const SafeString &input) const
{
    return SafeString(streamEscape(input.string()), input.isSafe() ? SafeString::Safe : SafeString::NotSafe);
}

SafeString Filter::conditionalEscape(const SafeString &input) const
{
    if (input.isSafe())
        return input;
    return SafeString(streamEscape(input.string()), SafeString::NotSafe);
}
