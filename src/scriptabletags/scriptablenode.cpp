// ScriptableNode and ScriptableNodeFactory: template nodes and tag factories backed by script functions.
#include "scriptablenode.h"

#include "scriptabletags/scriptablecontext.h"
#include "scriptabletags/scriptableparser.h"
#include "scriptabletags/scriptutils_p.h"

#include <quillet/engine.h>
#include <quillet/exception.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>

#include <QtQml/QJSEngine>

using namespace Quillet;

ScriptableNode::ScriptableNode(QObject *parent)
    : Node(parent)
{
}

void ScriptableNode::setScriptEngine(QJSEngine *engine)
{
    m_scriptEngine = engine;
}

void ScriptableNode::setScriptObject(const QJSValue &object, const QJSValue &renderFunction)
{
    m_scriptObject = object;
    m_renderFunction = renderFunction;
}

void ScriptableNode::setOrigin(const QString &library, const QString &tagName)
{
    m_library = library;
    m_tagName = tagName;
}

void ScriptableNode::render(OutputStream *stream, Context *c) const
{
    const QJSEngine *engine = m_scriptEngine.data();
    if (!engine)
        return;
    // Script engines are not thread-safe: a render on another thread must not enter this one.
    if (!onScriptThread(engine))
        throw scriptThreadError(m_library, QStringLiteral("tag '%1'").arg(m_tagName));
    // What the script makes while rendering goes when the call ends.
    QObject made;
    const ScriptObjectScope scope(m_scriptEngine, &made);
    // Lives for this call only; scripts that keep it find a dead wrapper.
    ScriptableContext scriptableContext(c);
    const QJSValue contextValue = wrapOwnedObject(m_scriptEngine, &scriptableContext);
    const ScriptCallResult result =
        callScriptFunction(m_scriptEngine, m_renderFunction, m_scriptObject, {contextValue});
    if (result.failed) {
        // Script errors leave no trace; a library error (a filter that threw
        // inside a body the script rendered) ends the render as usual.
        if (isLibraryError(result.value))
            throw errorFromScript(result.value);
        return;
    }
    if (!result.value.isUndefined())
        (*stream) << result.value.toString();
}

void ScriptableNode::setNodeList(const QString &name, const QList<QObject *> &objects)
{
    if (!m_scriptEngine)
        return;
    QJSValue array = m_scriptEngine->newArray(objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i)
        array.setProperty(quint32(i), wrapForeignObject(m_scriptEngine, objects.at(i)));
    m_scriptObject.setProperty(name, array);
}

ScriptableNodeFactory::ScriptableNodeFactory(QObject *parent)
    : AbstractNodeFactory(parent)
{
}

void ScriptableNodeFactory::setScriptEngine(QJSEngine *engine)
{
    m_scriptEngine = engine;
}

void ScriptableNodeFactory::setFactory(const QJSValue &factoryMethod)
{
    m_factoryMethod = factoryMethod;
}

void ScriptableNodeFactory::setLibraryName(const QString &library)
{
    m_library = library;
}

Node *ScriptableNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QString tagName = tagContent.section(QLatin1Char(' '), 0, 0);
    if (!m_scriptEngine)
        throw Exception(TagSyntaxError, QStringLiteral("Script tag library for tag %1 is gone").arg(tagName));

    // The parser wrapper goes when this call ends, and a script that keeps
    // it finds a dead wrapper: left to the garbage collector it would wait
    // for a deferred delete, which never runs without an event loop. Being
    // parented keeps the collector off it, not destroy().
    QObject callScope;
    const QJSValue parserValue = m_scriptEngine->newQObject(new ScriptableParser(p, &callScope));
    // What the factory makes (its node, the node's Variable()s, helper
    // nodes) gathers here and goes with the node it returns.
    QObject made;
    const ScriptObjectScope scope(m_scriptEngine, &made);
    const ScriptCallResult result =
        callScriptFunction(m_scriptEngine, m_factoryMethod, m_factoryMethod, {QJSValue(tagContent), parserValue});
    if (result.failed)
        throw errorFromScript(result.value);

    // Only a node fresh from Node(...) will do: one that a template already
    // holds would be taken from it, and would dangle there.
    auto *node = qobject_cast<ScriptableNode *>(result.value.toQObject());
    if (!node || (node->parent() != &made && node->parent() != m_scriptEngine))
        throw Exception(TagSyntaxError, QStringLiteral("Script factory of tag %1 did not return a node").arg(tagName));
    node->setParent(p);
    node->setOrigin(m_library, tagName);
    const QObjectList madeForNode = made.children();
    for (QObject *object : madeForNode)
        object->setParent(node);
    return node;
}

void ScriptableNodeFactory::setEngine(Engine *engine)
{
    if (m_scriptEngine)
        m_scriptEngine->setProperty("templateEngine", QVariant::fromValue(engine));
}
