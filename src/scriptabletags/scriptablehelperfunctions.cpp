// ScriptableHelperFunctions: the object behind the script globals that make wrappers, nodes and safe strings.
#include "scriptablehelperfunctions.h"

#include "scriptabletags/scriptablefilterexpression.h"
#include "scriptabletags/scriptablenode.h"
#include "scriptabletags/scriptablesafestring.h"
#include "scriptabletags/scriptabletemplate.h"
#include "scriptabletags/scriptablevariable.h"
#include "scriptabletags/scriptutils_p.h"

#include <quillet/engine.h>
#include <quillet/parser.h>
#include <quillet/util.h>

#include <QtQml/QJSEngine>

#include <memory>

using namespace Quillet;

// Builds the objects that scripts ask for and hands them back as script values. setScriptEngine()
// must come first: without an engine, or after it is destroyed, the constructors return undefined
// and markSafeFunction() returns null. New objects are parented to the owner of the current
// ScriptObjectScope, which ties their lifetime to the filter, render or factory call that is
// running.
ScriptableHelperFunctions::ScriptableHelperFunctions(QObject *parent)
    : QObject(parent)
{
}

void ScriptableHelperFunctions::setScriptEngine(QJSEngine *engine)
{
    m_scriptEngine = engine;
}

// An existing wrapper is marked in place and returned, so other script references to it see the
// change as well. A string gets a new wrapper; any other value, including a different kind of
// QObject, gives null.
QJSValue ScriptableHelperFunctions::markSafeFunction(QJSValue inputValue)
{
    if (!m_scriptEngine)
        return QJSValue(QJSValue::NullValue);
    if (inputValue.isQObject()) {
        auto *safeString = qobject_cast<ScriptableSafeString *>(inputValue.toQObject());
        if (!safeString)
            return QJSValue(QJSValue::NullValue);
        safeString->setSafety(true);
        return m_scriptEngine->newQObject(safeString);
    }
    if (inputValue.isString())
        return wrapSafeString(m_scriptEngine, markSafe(SafeString(inputValue.toString(), SafeString::NotSafe)));
    return QJSValue(QJSValue::NullValue);
}

QJSValue ScriptableHelperFunctions::ScriptableFilterExpressionConstructor(const QString &name, QObject *parserObj)
{
    if (!m_scriptEngine)
        return {};
    // The unique_ptr frees the object if init() throws; release() gives it up only once parsing
    // has succeeded.
    auto object = std::make_unique<ScriptableFilterExpression>(m_scriptEngine.data(), scriptObjectOwner(m_scriptEngine));
    try {
        // The cast gives null for a missing object or one that is not a Parser, so init() may
        // receive a null parser.
        object->init(name, qobject_cast<Parser *>(parserObj));
    } catch (const Exception &e) {
        throwToScript(m_scriptEngine, e);
        return {};
    }
    return m_scriptEngine->newQObject(object.release());
}

QJSValue ScriptableHelperFunctions::ScriptableFilterExpressionConstructor(const QString &name)
{
    return ScriptableFilterExpressionConstructor(name, nullptr);
}

QJSValue ScriptableHelperFunctions::ScriptableNodeConstructor(QJSValue callContext)
{
    if (!m_scriptEngine)
        return {};
    // The first argument names the constructor and the rest are passed on to it: for
    // Node("IfNode", a, b) the length is 3, constructorName becomes "IfNode" and args holds a and
    // b.
    const int length = callContext.property(QStringLiteral("length")).toInt();
    QString constructorName;
    QJSValueList args;
    for (int i = 0; i < length; ++i) {
        const QJSValue item = callContext.property(quint32(i));
        if (i == 0)
            constructorName = item.toString();
        else
            args.append(item);
    }

    // The constructor is looked up by name on the global object, so a function local to some
    // script scope is not found.
    const QJSValue constructor = m_scriptEngine->globalObject().property(constructorName);
    const QJSValue scriptObject = constructor.callAsConstructor(args);
    // A library error raised inside the constructor (a body that does not
    // parse, say) belongs to the tag, not to a node that renders nothing.
    if (isLibraryError(scriptObject)) {
        m_scriptEngine->throwError(scriptObject);
        return {};
    }
    // The render function is read once, here; replacing the script object's "render" property
    // later does not affect the node.
    const QJSValue renderFunction = scriptObject.property(QStringLiteral("render"));

    // Outside any scope (the top level of a library file) the script engine
    // keeps it, as the collector does not free parented objects.
    QObject *owner = scriptObjectOwner(m_scriptEngine);
    // ScriptableNodeFactory::getNode() relies on this parent: it accepts a returned node only if
    // its parent is still the call's scope object or the script engine.
    auto *node = new ScriptableNode(owner ? owner : m_scriptEngine.data());
    node->setObjectName(constructorName);
    node->setScriptEngine(m_scriptEngine);
    node->setScriptObject(scriptObject, renderFunction);
    return wrapOwnedObject(m_scriptEngine, node);
}

QJSValue ScriptableHelperFunctions::ScriptableVariableConstructor(const QString &name)
{
    if (!m_scriptEngine)
        return {};
    auto object = std::make_unique<ScriptableVariable>(m_scriptEngine.data(), scriptObjectOwner(m_scriptEngine));
    try {
        object->init(name);
    } catch (const Exception &e) {
        throwToScript(m_scriptEngine, e);
        return {};
    }
    return m_scriptEngine->newQObject(object.release());
}

QJSValue ScriptableHelperFunctions::ScriptableTemplateConstructor(const QString &content, const QString &name,
                                                                  QObject *parent)
{
    if (!m_scriptEngine)
        return {};
    // ScriptableNodeFactory::setEngine() stores this dynamic property; until then the cast gives
    // null and the script gets undefined.
    auto *engine = qobject_cast<Engine *>(m_scriptEngine->property("templateEngine").value<QObject *>());
    if (!engine)
        return {};
    const Template t = engine->newTemplate(content, name);
    // An explicit parent takes precedence over the current scope's owner, so such a template can
    // outlive the call.
    return m_scriptEngine->newQObject(new ScriptableTemplate(t, parent ? parent : scriptObjectOwner(m_scriptEngine)));
}
