// ScriptableContext: the render context as a script's render function sees it.
#include "scriptablecontext.h"

#include "scriptabletags/scriptutils_p.h"
#include "values/util_p.h"

#include <quillet/context.h>
#include <quillet/node.h>
#include <quillet/outputstream.h>

#include <QtCore/QIODevice>
#include <QtCore/QTextStream>
#include <QtQml/QJSEngine>

using namespace Quillet;

// Forwards script calls to the wrapped Context and gives an empty result or does nothing when that
// pointer is null. Values are converted on the way in and out, and render() draws on the same
// Context, so nodes see what the script inserted before the call.
ScriptableContext::ScriptableContext(Context *c, QObject *parent)
    : QObject(parent)
    , m_context(c)
{
}

Context *ScriptableContext::context() const
{
    return m_context;
}

QVariant ScriptableContext::lookup(const QString &name)
{
    if (!m_context)
        return {};
    // Scripts know only Qt's own containers.
    const QVariant value = withIndexedJsonConverted(m_context->lookup(name));
    // Qt's script engine may take ownership of a parentless QObject it is handed, and its
    // collector could then delete an object that C++ still uses.
    keepObjectsOwnedByCpp(value);
    return value;
}

void ScriptableContext::insert(const QString &name, const QVariant &variant)
{
    // The context outlives the wrappers that a script may insert.
    if (m_context)
        m_context->insert(name, valueFromScript(variant));
}

void ScriptableContext::push()
{
    if (m_context)
        m_context->push();
}

void ScriptableContext::pop()
{
    if (m_context)
        m_context->pop();
}

QString ScriptableContext::render(const QList<QObject *> &list) const
{
    QString content;
    if (!m_context)
        return content;
    NodeList nodeList;
    for (QObject *object : list) {
        if (auto *node = qobject_cast<Node *>(object))
            nodeList.append(node);
    }
    QTextStream textStream(&content, QIODevice::ReadWrite);
    OutputStream outputStream(&textStream);
    try {
        nodeList.render(&outputStream, m_context);
    } catch (const Exception &e) {
        // The exception becomes a script error here instead of unwinding through the script
        // engine; text already rendered is dropped.
        throwToScript(qjsEngine(this), e);
        return {};
    }
    // QTextStream buffers its output, so content may be incomplete until this flush.
    textStream.flush();
    return content;
}
