// TemplateImpl: compiling template text into nodes and rendering them, reporting or recording every failure.
#include <quillet/template.h>

#include "core/context_p.h"
#include "core/lexer_p.h"
#include "core/parser_p.h"
#include "core/renderbudget_p.h"
#include "engine/engine_p.h"
#include "values/objectpolicy_p.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/node.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/rendercontext.h>
#include <quillet/renderresult.h>

#include <QtCore/QIODevice>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTextStream>

#include <mutex>
#include <new>
#include <optional>

using namespace Quillet;

namespace
{
// Debug only: applications report the errors they read back; the log is for those who enable it.
Q_LOGGING_CATEGORY(lcTemplate, "orbit.quillet", QtWarningMsg)

// Pops the render context however the render ends.
class RenderScope
{
public:
    explicit RenderScope(RenderContext *rc)
        : m_rc(rc)
    {
        m_rc->push();
    }
    ~RenderScope() { m_rc->pop(); }
    Q_DISABLE_COPY(RenderScope)

private:
    RenderContext *const m_rc;
};
} // namespace

namespace Quillet
{

class TemplateImplPrivate
{
public:
    TemplateImplPrivate(TemplateImpl *t, const Engine *engine, bool smartTrim)
        : q_ptr(t)
        , m_smartTrim(smartTrim)
        , m_engine(const_cast<Engine *>(engine))
    {
    }

    static RenderResult failure(const Exception &e)
    {
        qCDebug(lcTemplate) << e.message();
        return RenderResult(e.errorCode(), e.message(), e.position());
    }

    // The message is built with care: memory has just run out. Only the plain text is tried when even the template's
    // name cannot be added.
    static RenderResult outOfMemory(const QString &what, const QString &templateName)
    {
        try {
            return failure(Exception(OutOfMemoryError, what + QStringLiteral(", ") + templateName));
        } catch (const std::bad_alloc &) {
            return RenderResult(OutOfMemoryError, what);
        }
    }

    // The outcome of the last compilation, also made the recorded result.
    void setCompiled(const RenderResult &result)
    {
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        m_compiled = result;
        m_recorded = result;
        m_compileFailed = result.hasError();
    }

    RenderResult compiled() const
    {
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        return m_compiled;
    }

    void setRecorded(const RenderResult &result)
    {
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        m_recorded = result;
    }

    RenderResult recorded() const
    {
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        return m_recorded;
    }

    // Renders the node list; the outcome goes to the caller only, so that this may run on several threads.
    RenderResult renderNodes(OutputStream *stream, Context *c) const
    {
        c->clearExternalMedia();
        RenderScope scope(c->renderContext());
        const Engine *engine = m_engine.data();
        // The outermost render takes the undefined-lookup policy and starts the report; a render nested in it
        // adds to that one.
        ContextPrivate *cd = ContextPrivate::get(c);
        const bool outermost = cd->m_renderDepth == 0;
        if (outermost) {
            cd->m_policy = cd->m_ownPolicy.value_or(engine ? engine->undefinedLookupPolicy()
                                                            : UndefinedLookupPolicy::Lenient);
            if (!cd->m_undefinedLookups.isEmpty())
                cd->clearUndefinedLookups();
        }
        ++cd->m_renderDepth;
        const auto depth = qScopeGuard([cd, outermost] {
            --cd->m_renderDepth;
            if (outermost)
                cd->m_mapLookups.clear();
        });
        RenderResult result = renderWithin(stream, c, engine);
        if (outermost && !cd->m_undefinedLookups.isEmpty())
            result.setUndefinedLookups(cd->m_undefinedLookups);
        return result;
    }

    // The render under the limits and the object policy the engine sets.
    RenderResult renderWithin(OutputStream *stream, Context *c, const Engine *engine) const
    {
        // Limits are set up only when there are any, so that an unlimited render pays nothing for them. A render
        // inside a limited one (a tag rendering another template) without limits of its own spends from that one.
        // Read in place, not copied: a copy would count references in data that renders on every thread share.
        static const RenderLimits noLimits;
        static const TemplatePolicy openPolicy;
        const ContextPrivate *cd = ContextPrivate::get(c);
        const EnginePrivate *ed = engine ? EnginePrivate::get(const_cast<Engine *>(engine)) : nullptr;
        const bool nested = RenderBudget::current() != nullptr;
        const RenderLimits &limits = cd->m_hasRenderLimits ? cd->m_renderLimits
            : ed && !nested                                ? ed->m_renderLimits
                                                           : noLimits;
        const ObjectPolicyScope objects(ed ? ed->m_policy : openPolicy);
        std::optional<RenderBudget> budget;
        try {
            if (!limits.isNull())
                budget.emplace(limits, stream);
            m_nodeList.render(stream, c);
        } catch (const UnplacedRenderError &e) {
            // Stopped where no node knows its line (nodes a script made, say): the template is named at least.
            return failure(Exception(e.errorCode(), e.message() + QStringLiteral(", ") + q_ptr->objectName()));
        } catch (const Exception &e) {
            return failure(e);
        } catch (const std::bad_alloc &) {
            return outOfMemory(QStringLiteral("Out of memory while rendering"), q_ptr->objectName());
        }
        return RenderResult();
    }

    Q_DECLARE_PUBLIC(TemplateImpl)
    TemplateImpl *const q_ptr;
    // The recorded result is what error() reports: the last compilation or single-threaded render. The
    // compiled one is the last compilation's alone. Both may be read while other threads render, hence the
    // lock; a std::mutex, whose hand-over ThreadSanitizer sees.
    mutable std::mutex m_stateMutex;
    RenderResult m_recorded;
    RenderResult m_compiled;
    // Whether m_compiled is a failure: set only by compiling, which no render runs beside, so renders read it
    // without the lock.
    bool m_compileFailed = false;
    NodeList m_nodeList;
    bool m_smartTrim;
    QPointer<Engine> m_engine;
};

} // namespace Quillet

TemplateImpl::TemplateImpl(const Engine *engine, QObject *parent)
    : TemplateImpl(engine, false, parent)
{
}

TemplateImpl::TemplateImpl(const Engine *engine, bool smartTrim, QObject *parent)
    : QObject(parent)
    , d_ptr(new TemplateImplPrivate(this, engine, smartTrim))
{
    // As for nodes (Node::Node): no QChildEvent for each node put under the template.
    QObject::d_ptr->receiveChildEvents = false;
}

TemplateImpl::~TemplateImpl()
{
    delete d_ptr;
}

void TemplateImpl::setContent(const QString &templateString)
{
    Q_D(TemplateImpl);
    if (templateString.isEmpty())
        return;

    try {
        Lexer lexer(templateString);
        const QList<Token> tokens = lexer.tokenize(d->m_smartTrim);
        // A compilation for the checker goes on after errors; what it made is then not kept.
        const Engine *engine = d->m_engine.data();
        const CompileRecord *record = engine ? EnginePrivate::get(const_cast<Engine *>(engine))->m_record : nullptr;
        // Throws, and is recorded below, when the engine is gone.
        Parser parser(tokens, this);
        const NodeList nodes = parser.parse(this, QStringList());
        if (record && !record->problems.isEmpty())
            throw Exception(record->problems.first().code, record->problems.first().message);
        d->m_nodeList = nodes;
        // The list is kept as long as the template: no room for nodes that never come.
        d->m_nodeList.squeeze();
        d->setCompiled(RenderResult());
    } catch (const Exception &e) {
        d->setCompiled(TemplateImplPrivate::failure(e));
    } catch (const std::bad_alloc &) {
        // Out of memory outside the parse loop (lexing, or the message itself): no line to name.
        d->setCompiled(TemplateImplPrivate::outOfMemory(QStringLiteral("Out of memory while compiling"), objectName()));
    }
}

QString TemplateImpl::render(Context *c) const
{
    QString output;
    {
        QTextStream textStream(&output, QIODevice::ReadWrite);
        OutputStream outputStream(&textStream);
        render(&outputStream, c);
    }
    return output;
}

OutputStream *TemplateImpl::render(OutputStream *stream, Context *c) const
{
    // The recorded result is what this form reports, so it changes in this const operation.
    TemplateImplPrivate *d = d_ptr;
    d->setRecorded(d->renderNodes(stream, c));
    return stream;
}

QString TemplateImpl::render(Context *c, RenderResult *result) const
{
    QString output;
    {
        QTextStream textStream(&output, QIODevice::ReadWrite);
        OutputStream outputStream(&textStream);
        render(&outputStream, c, result);
    }
    return output;
}

OutputStream *TemplateImpl::render(OutputStream *stream, Context *c, RenderResult *result) const
{
    Q_D(const TemplateImpl);
    // A template that did not compile has nothing sound to render: its own caller hears why.
    RenderResult outcome = d->m_compileFailed ? d->compiled() : d->renderNodes(stream, c);
    if (result)
        *result = std::move(outcome);
    return stream;
}

int Quillet::nodeLine(const Node *node)
{
    // The position counts lines from 1, the messages from 0.
    return node->containerTemplate() && node->sourceLine() > 0 ? node->sourceLine() - 1 : -1;
}

void Quillet::throwPlaced(const UnplacedRenderError &e, const Node *node)
{
    const int line = nodeLine(node);
    if (line < 0)
        throw e;
    Exception placed(e.errorCode(), QStringLiteral("%1, line %2, %3")
                                        .arg(e.message(), QString::number(line), node->containerTemplate()->objectName()));
    placed.setPosition(node->sourcePosition());
    throw placed;
}

void Quillet::throwOutOfMemory(const Node *node)
{
    throwPlaced(UnplacedRenderError(OutOfMemoryError, QStringLiteral("Out of memory while rendering")), node);
}

NodeList TemplateImpl::nodeList() const
{
    Q_D(const TemplateImpl);
    return d->m_nodeList;
}

void TemplateImpl::setNodeList(const NodeList &list)
{
    Q_D(TemplateImpl);
    d->m_nodeList = list;
}

Error TemplateImpl::error() const
{
    Q_D(const TemplateImpl);
    return d->recorded().error();
}

QString TemplateImpl::errorString() const
{
    Q_D(const TemplateImpl);
    return d->recorded().errorString();
}

RenderResult TemplateImpl::compileResult() const
{
    Q_D(const TemplateImpl);
    return d->compiled();
}

ErrorPosition TemplateImpl::errorPosition() const
{
    Q_D(const TemplateImpl);
    return d->recorded().errorPosition();
}

Engine *TemplateImpl::engine() const
{
    Q_D(const TemplateImpl);
    return d->m_engine.data();
}

void TemplateImpl::setError(Error type, const QString &message)
{
    Q_D(TemplateImpl);
    d->setCompiled(RenderResult(type, message));
}
