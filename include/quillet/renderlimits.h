// RenderLimits: the budgets of one render (output size, loop iterations, rendered nodes, time).
#ifndef QUILLET_RENDERLIMITS_H
#define QUILLET_RENDERLIMITS_H

#include <quillet/quillet_export.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QSharedDataPointer>

#include <chrono>

namespace Quillet
{

class RenderLimitsData;

/// What one render may spend: characters of output, loop iterations, rendered
/// nodes and time. A limit that is not set (-1) does not apply, so default
/// made limits change nothing. Reaching a limit exactly is allowed; going past
/// it stops the render with RenderLimitError and keeps the output written so
/// far, which never holds more than the output limit.
///
/// Set them per render with Context::setRenderLimits(), or for every context
/// that sets none with Engine::setRenderLimits(). An implicitly shared value.
class QUILLET_EXPORT RenderLimits
{
public:
    RenderLimits();
    RenderLimits(const RenderLimits &other);
    RenderLimits &operator=(const RenderLimits &other);
    ~RenderLimits();

    /// True when no limit is set.
    bool isNull() const;

    /// The most characters (UTF-16 code units, as QString counts them) the
    /// render may write; -1 for no limit.
    qint64 maxOutput() const;
    void setMaxOutput(qint64 characters);

    /// The most loop iterations of all loops of the render together; -1 for
    /// no limit.
    qint64 maxLoopIterations() const;
    void setMaxLoopIterations(qint64 iterations);

    /// The most nodes the render may render; -1 for no limit.
    qint64 maxNodes() const;
    void setMaxNodes(qint64 nodes);

    /// How long each render may take, counted from its start; -1 ms for no
    /// limit. This form suits an engine-wide default.
    std::chrono::milliseconds timeout() const;
    void setTimeout(std::chrono::milliseconds timeout);

    /// A point in time the render must end by; Forever for none. With a
    /// timeout too, the earlier of the two applies.
    QDeadlineTimer deadline() const;
    void setDeadline(QDeadlineTimer deadline);

    bool operator==(const RenderLimits &other) const;
    bool operator!=(const RenderLimits &other) const { return !(*this == other); }

    /// For tag libraries: counts @p count iterations of a loop against the
    /// limits of the render running on this thread, and checks its time.
    /// Throws Exception(RenderLimitError) when a limit is passed; does nothing
    /// when the render has no limits.
    static void countLoopIterations(qint64 count = 1);

    /// For tag libraries and filters that make text of a size they choose
    /// (padding, repetition): throws Exception(RenderLimitError) before a
    /// piece of @p characters is made that the render's output limit could
    /// never take. Does nothing when the render has no output limit.
    static void checkTextSize(qint64 characters);

private:
    QSharedDataPointer<RenderLimitsData> d;
};

} // namespace Quillet

#endif
