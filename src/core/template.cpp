// TemplateImpl: compiling template text into nodes and rendering them, recording every failure.
#include <quillet/template.h>

#include "core/context_p.h"
#include "core/lexer_p.h"
#include "core/parser_p.h"
#include "engine/engine_p.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/rendercontext.h>

#include <QtCore/QIODevice>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTextStream>

using namespace Quillet;

namespace
{
Q_LOGGING_CATEGORY(lcTemplate, "orbit.quillet")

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

    void record(const Exception &e)
    {
        qCWarning(lcTemplate) << e.message();
        m_error = e.errorCode();
        m_errorString = e.message();
        m_errorPosition = e.position();
    }

    void clearError()
    {
        m_error = NoError;
        m_errorString.clear();
        m_errorPosition = ErrorPosition();
    }

    Q_DECLARE_PUBLIC(TemplateImpl)
    TemplateImpl *const q_ptr;
    Error m_error = NoError;
    QString m_errorString;
    ErrorPosition m_errorPosition;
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
        d->clearError();
    } catch (const Exception &e) {
        d->record(e);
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
    // The error state is what a render reports, so it changes in this const operation.
    TemplateImplPrivate *d = d_ptr;

    c->clearExternalMedia();
    RenderScope scope(c->renderContext());
    // The outermost render takes the policy and starts the report; a render nested in it adds to that one.
    ContextPrivate *cd = ContextPrivate::get(c);
    if (cd->m_renderDepth == 0) {
        const Engine *engine = d->m_engine.data();
        const UndefinedLookupPolicy fallback = engine ? engine->undefinedLookupPolicy() : UndefinedLookupPolicy::Lenient;
        cd->m_policy = cd->m_ownPolicy.value_or(fallback);
        if (!cd->m_undefinedLookups.isEmpty())
            cd->m_undefinedLookups.clear();
    }
    ++cd->m_renderDepth;
    const auto depth = qScopeGuard([cd] { --cd->m_renderDepth; });
    try {
        d->m_nodeList.render(stream, c);
        d->clearError();
    } catch (const Exception &e) {
        d->record(e);
    }
    return stream;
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
    return d->m_error;
}

QString TemplateImpl::errorString() const
{
    Q_D(const TemplateImpl);
    return d->m_errorString;
}

ErrorPosition TemplateImpl::errorPosition() const
{
    Q_D(const TemplateImpl);
    return d->m_errorPosition;
}

Engine *TemplateImpl::engine() const
{
    Q_D(const TemplateImpl);
    return d->m_engine.data();
}

void TemplateImpl::setError(Error type, const QString &message)
{
    Q_D(TemplateImpl);
    d->m_error = type;
    d->m_errorString = message;
    d->m_errorPosition = ErrorPosition();
}
