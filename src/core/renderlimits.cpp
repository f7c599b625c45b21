// RenderLimits and the budget of one render: counting output, iterations, nodes and time, and the messages.
#include "core/renderbudget_p.h"

#include <quillet/node.h>
#include <quillet/outputstream.h>
#include <quillet/template.h>

#include <QtCore/QTextStream>

#include <algorithm>

namespace Quillet
{

// Holds the limits a caller sets and enforces them while a render runs. The setters store plain
// values; a RenderBudget copies them when it is constructed and makes itself the current budget of
// its thread, so later changes to the limits do not reach it. The static entry points and the
// counters find that budget through the thread, and a limit that is passed ends in throwLimit(),
// which leaves the place open. Output is different: admit() only says how much still fits, and
// failOutput() is a separate call.
class RenderLimitsData : public QSharedData
{
public:
    // Below zero means no limit, while 0 is a real one: with maxNodes 0 the first node already
    // fails.
    qint64 maxOutput = -1;
    qint64 maxLoopIterations = -1;
    qint64 maxNodes = -1;
    // A duration, counted from the construction of each budget, whereas the deadline is a fixed
    // moment shared by every render that uses these limits.
    std::chrono::milliseconds timeout{-1};
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
};

RenderLimits::RenderLimits()
    : d(new RenderLimitsData)
{
}

RenderLimits::RenderLimits(const RenderLimits &other) = default;
RenderLimits &RenderLimits::operator=(const RenderLimits &other) = default;
RenderLimits::~RenderLimits() = default;

bool RenderLimits::isNull() const
{
    return d->maxOutput < 0 && d->maxLoopIterations < 0 && d->maxNodes < 0 && d->timeout.count() < 0
        && d->deadline.isForever();
}

qint64 RenderLimits::maxOutput() const
{
    return d->maxOutput;
}

void RenderLimits::setMaxOutput(qint64 characters)
{
    // Every negative value becomes -1, so two unset limits compare equal in operator==.
    d->maxOutput = std::max<qint64>(characters, -1);
}

qint64 RenderLimits::maxLoopIterations() const
{
    return d->maxLoopIterations;
}

void RenderLimits::setMaxLoopIterations(qint64 iterations)
{
    d->maxLoopIterations = std::max<qint64>(iterations, -1);
}

qint64 RenderLimits::maxNodes() const
{
    return d->maxNodes;
}

void RenderLimits::setMaxNodes(qint64 nodes)
{
    d->maxNodes = std::max<qint64>(nodes, -1);
}

std::chrono::milliseconds RenderLimits::timeout() const
{
    return d->timeout;
}

void RenderLimits::setTimeout(std::chrono::milliseconds timeout)
{
    d->timeout = std::max(timeout, std::chrono::milliseconds(-1));
}

QDeadlineTimer RenderLimits::deadline() const
{
    return d->deadline;
}

void RenderLimits::setDeadline(QDeadlineTimer deadline)
{
    d->deadline = deadline;
}

bool RenderLimits::operator==(const RenderLimits &other) const
{
    return d->maxOutput == other.d->maxOutput && d->maxLoopIterations == other.d->maxLoopIterations
        && d->maxNodes == other.d->maxNodes && d->timeout == other.d->timeout && d->deadline == other.d->deadline;
}

void RenderLimits::countLoopIterations(qint64 count)
{
    if (RenderBudget *budget = RenderBudget::current())
        budget->countIterations(count);
}

// Compares one text with the whole limit, not with what is left of it, and counts nothing: with a
// limit of 10, a text of 10 passes and 11 throws.
void RenderLimits::checkTextSize(qint64 characters)
{
    RenderBudget *budget = RenderBudget::current();
    if (budget && budget->limitsOutput() && characters > budget->maxOutput())
        budget->failOutput();
}

// RenderBudget

thread_local RenderBudget *RenderBudget::s_current __attribute__((tls_model("initial-exec"))) = nullptr;

namespace
{
// Unset limits compare as the largest count, so that a check is one comparison.
qint64 effective(qint64 limit)
{
    return limit < 0 ? std::numeric_limits<qint64>::max() : limit;
}

// Every limit message is built here: "Render stopped: <what> reached"; the place is added by the node list.
[[noreturn]] void throwLimit(const QString &what)
{
    throw UnplacedRenderError(RenderLimitError, QStringLiteral("Render stopped: %1 reached").arg(what));
}
} // namespace

RenderBudget::RenderBudget(const RenderLimits &limits, const OutputStream *root)
    : m_previous(s_current)
    , m_root(root)
    , m_maxOutput(limits.maxOutput())
    , m_maxIterations(effective(limits.maxLoopIterations()))
    , m_maxNodes(effective(limits.maxNodes()))
    , m_timeoutMs(limits.timeout().count())
    , m_deadline(limits.deadline())
{
    // The earlier of the two ends wins. With a timeout of 500 ms and a deadline 200 ms away,
    // m_timeoutMs becomes -1 and failTime() names the deadline.
    if (m_timeoutMs >= 0) {
        const QDeadlineTimer timeout(m_timeoutMs);
        if (timeout < m_deadline)
            m_deadline = timeout;
        else
            m_timeoutMs = -1; // the deadline comes first and is what a stop names
    }
    m_hasDeadline = !m_deadline.isForever();
    s_current = this;
}

RenderBudget::~RenderBudget()
{
    // Budgets on one thread must end in reverse order of their construction, or s_current would
    // point to a destroyed one.
    s_current = m_previous;
}

qint64 RenderBudget::admit(const OutputStream *stream, const QTextStream *textStream, qint64 length)
{
    if (m_maxOutput < 0)
        return length;
    if (stream == m_root) {
        // With a limit of 100 and 95 written, a length of 10 gets 5, and every later write gets 0.
        const qint64 allowed = std::min(length, m_maxOutput - m_output);
        m_output += allowed;
        return allowed;
    }
    const QString *buffer = textStream ? textStream->string() : nullptr;
    if (!buffer)
        return length;
    // The buffer's present size stands in for a counter, so m_output stays untouched. The lower
    // bound of 0 covers a buffer already past the limit.
    return std::clamp<qint64>(m_maxOutput - buffer->size(), 0, length);
}

void RenderBudget::failOutput() const
{
    throwLimit(QStringLiteral("output limit of %1 characters").arg(m_maxOutput));
}

void RenderBudget::failNodes() const
{
    throwLimit(QStringLiteral("node limit of %1 rendered nodes").arg(m_maxNodes));
}

void RenderBudget::failIterations() const
{
    throwLimit(QStringLiteral("loop iteration limit of %1 iterations").arg(m_maxIterations));
}

void RenderBudget::failTime() const
{
    if (m_timeoutMs >= 0)
        throwLimit(QStringLiteral("time limit of %1 ms").arg(m_timeoutMs));
    throwLimit(QStringLiteral("deadline"));
}

} // namespace Quillet
