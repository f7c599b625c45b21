// TemplateImpl: one compiled template with its error state, and the Template handle.
#ifndef QUILLET_TEMPLATE_H
#define QUILLET_TEMPLATE_H

#include <quillet/exception.h>
#include <quillet/node.h>
#include <quillet/quillet_export.h>

#include <QtCore/QObject>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>

namespace Quillet
{

class Context;
class Engine;
class OutputStream;
class RenderResult;
class TemplateImplPrivate;

/// A compiled template. Its objectName() is the template name. No operation
/// throws for a template error: compilation and rendering failures are
/// logged (category "orbit.quillet") and either handed to the caller in a
/// RenderResult or recorded, to be read with error() and errorString().
///
/// Made by Engine::newTemplate() and Engine::loadByName(); held through
/// Template handles. Once compiled, a template may be rendered by any number
/// of threads at once, each with its own Context and stream: use the forms
/// that take a RenderResult there. Compile it (setContent) before that, on
/// one thread. A template whose script tags or filters run in a script
/// engine renders only on that engine's thread (ThreadAffinityError).
class QUILLET_EXPORT TemplateImpl : public QObject
{
    Q_OBJECT
public:
    /// A template compiled without smart trim.
    explicit TemplateImpl(const Engine *engine, QObject *parent = nullptr);
    TemplateImpl(const Engine *engine, bool smartTrim, QObject *parent = nullptr);
    ~TemplateImpl() override;

    /// Compiles @p templateString, replacing the node list on success. Empty
    /// text changes nothing. Compiling needs the engine to be alive.
    void setContent(const QString &templateString);

    /// Renders into a new string and records the outcome for error().
    /// For one thread at a time; see render(Context *, RenderResult *).
    QString render(Context *c) const;

    /// Renders into @p stream, records the outcome for error() and returns
    /// the stream; output written before a failure stays in the stream.
    OutputStream *render(OutputStream *stream, Context *c) const;

    /// Renders into a new string and stores the outcome in @p result (when
    /// not null); the template's recorded error is neither read nor changed.
    /// The form to use from several threads. A template whose compilation
    /// failed renders nothing and reports that failure.
    QString render(Context *c, RenderResult *result) const;

    /// The same into @p stream, which is returned; output written before a
    /// failure stays in the stream.
    OutputStream *render(OutputStream *stream, Context *c, RenderResult *result) const;

    /// The compiled top-level nodes (children of the template).
    NodeList nodeList() const;

    /// Replaces the node list without compiling; the error state is untouched.
    void setNodeList(const NodeList &list);

    /// The code of the last failure of setContent() or of a render() that
    /// takes no RenderResult, or NoError: the next success resets it.
    Error error() const;
    /// The message of the last failure, or an empty string.
    QString errorString() const;
    /// Where the last failure is: the tag or variable that holds it, in this
    /// template or in one reached through include or extends; invalid when
    /// there is no failure or it has no place (a template not found).
    ErrorPosition errorPosition() const;

    /// The outcome of the last compilation (or the engine's "not found"), which renders do not change. Tags
    /// that load a template check this one: a render of it on another thread may have failed meanwhile.
    RenderResult compileResult() const;

    /// The engine that made the template, or null once it is destroyed.
    Engine *engine() const;

private:
    // The engine records "not found" on a template it never compiles.
    friend class Engine;
    friend class EnginePrivate;
    void setError(Error type, const QString &message);

    Q_DECLARE_PRIVATE(TemplateImpl)
    TemplateImplPrivate *const d_ptr;
};

/// The shared handle to a template; null means no template.
typedef QSharedPointer<TemplateImpl> Template;

} // namespace Quillet

#endif
