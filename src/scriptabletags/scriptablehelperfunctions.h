// ScriptableHelperFunctions: the object behind the script globals that make wrappers, nodes and safe strings.
#ifndef QUILLET_SCRIPTABLEHELPERFUNCTIONS_H
#define QUILLET_SCRIPTABLEHELPERFUNCTIONS_H

#include "quillet_global_p.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QJSValue>

class QJSEngine;

namespace Quillet
{

/// Reached by scripts as "internalQuilletFunctions" and through the globals
/// Node, Variable, FilterExpression, Template and mark_safe.
class QUILLET_AUTOTEST_EXPORT ScriptableHelperFunctions : public QObject
{
    Q_OBJECT
public:
    explicit ScriptableHelperFunctions(QObject *parent = nullptr);

    void setScriptEngine(QJSEngine *engine);

    /// mark_safe(value): a safe string wrapper, or null.
    Q_INVOKABLE QJSValue markSafeFunction(QJSValue inputValue);

    Q_INVOKABLE QJSValue ScriptableFilterExpressionConstructor(const QString &name, QObject *parserObj);
    Q_INVOKABLE QJSValue ScriptableFilterExpressionConstructor(const QString &name);

    /// Node(constructorName, args...): @p callContext holds all the arguments.
    Q_INVOKABLE QJSValue ScriptableNodeConstructor(QJSValue callContext);

    Q_INVOKABLE QJSValue ScriptableVariableConstructor(const QString &name);

    /// Undefined until a script node factory was handed an engine.
    Q_INVOKABLE QJSValue ScriptableTemplateConstructor(const QString &content, const QString &name, QObject *parent);

private:
    QPointer<QJSEngine> m_scriptEngine;
};

} // namespace Quillet

#endif
