// RenderBudget: what one render has spent of its RenderLimits, reached from this thread while it runs.
#ifndef QUILLET_RENDERBUDGET_P_H
#define QUILLET_RENDERBUDGET_P_H

#include <quillet/exception.h>
#include <quillet/renderlimits.h>

#include <QtCore/QDeadlineTimer>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

QT_BEGIN_NAMESPACE
class QTextStream;
QT_END_NAMESPACE

namespace Quillet
{

class Node;
class OutputStream;
class Parser;
class TemplateImpl;

// A limit or memory exhaustion thrown where its place is not known (an output write, a filter, a loop): the
// innermost node list whose node has a known line turns it into a plain Exception that names it.
class UnplacedRenderError : public Exception
{
public:
    using Exception::Exception;
};

// The counters live here, on the stack of the outermost limited render, and never in nodes or filters: a
// compiled template may render on several threads at once. The loader tags render other templates (also with
// a context of their own) inside the same render, so the budget is found through the thread, not the context.
class RenderBudget
{
public:
    RenderBudget(const RenderLimits &limits, const OutputStream *root);
    ~RenderBudget();
    RenderBudget(const RenderBudget &) = delete;
    RenderBudget &operator=(const RenderBudget &) = delete;

    // The budget of the render running on this thread, or null when it has no limits.
    static RenderBudget *current() { return s_current; }

    void countNode()
    {
        if (++m_nodes > m_maxNodes)
            failNodes();
        tick();
    }
    void countIterations(qint64 count)
    {
        // Compared before adding, so that no count overflows; a negative one cannot buy iterations back.
        if (count > m_maxIterations - m_iterations)
            failIterations();
        m_iterations += std::max<qint64>(count, 0);
        tick();
    }

    bool limitsOutput() const { return m_maxOutput >= 0; }
    qint64 maxOutput() const { return m_maxOutput; }
    // How many of @p length characters may be written into @p stream (over @p textStream); counts them when
    // the stream is the render's own. Every other stream a tag renders a body into may hold no more than the
    // output could, so that a buffered body cannot outgrow the limit either.
    qint64 admit(const OutputStream *stream, const QTextStream *textStream, qint64 length);
    [[noreturn]] void failOutput() const;

    bool hasDeadline() const { return m_hasDeadline; }
    QDeadlineTimer deadline() const { return m_deadline; }
    void checkTime() const
    {
        if (m_hasDeadline && m_deadline.hasExpired())
            failTime();
    }
    [[noreturn]] void failTime() const;

private:
    // The clock is read at every 32nd node or iteration: cheap, and a step between two reads is short.
    void tick()
    {
        if (m_hasDeadline && (++m_steps & 31) == 0)
            checkTime();
    }
    [[noreturn]] void failNodes() const;
    [[noreturn]] void failIterations() const;

    // Read at every output write: the initial-exec model makes that one load instead of a call into the dynamic
    // loader (a library loaded with the program, or later into the static TLS room kept for this, which a
    // pointer fits easily).
    static thread_local RenderBudget *s_current __attribute__((tls_model("initial-exec")));
    RenderBudget *const m_previous;

    const OutputStream *const m_root;
    qint64 m_maxOutput;
    qint64 m_maxIterations;
    qint64 m_maxNodes;
    qint64 m_timeoutMs;
    QDeadlineTimer m_deadline;
    bool m_hasDeadline;
    qint64 m_output = 0;
    qint64 m_iterations = 0;
    qint64 m_nodes = 0;
    quint32 m_steps = 0;
};

// The line of @p node in its template, as compile messages count lines (from 0), or -1 when it has no position
// (a node a script made).
int nodeLine(const Node *node);

// ", line N, name" added to a render error that happened in @p node; the error unchanged (still unplaced) when
// the node has no known line, so that an enclosing node names the place.
[[noreturn]] void throwPlaced(const UnplacedRenderError &e, const Node *node);
// The out-of-memory error of a render, placed at @p node when its line is known.
[[noreturn]] void throwOutOfMemory(const Node *node);

} // namespace Quillet

#endif
