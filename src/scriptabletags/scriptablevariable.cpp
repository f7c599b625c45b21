// ScriptableVariable: a template variable that scripts create and resolve.
#include "scriptablevariable.h"

#include "scriptabletags/scriptablecontext.h"
#include "scriptabletags/scriptutils_p.h"
#include "values/util_p.h"

#include <quillet/util.h>

#include <QtQml/QJSEngine>

using namespace Quillet;

ScriptableVariable::ScriptableVariable(QObject *parent)
    : QObject(parent)
{
}

ScriptableVariable::ScriptableVariable(QJSEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
}

void ScriptableVariable::init(const QString &name)
{
    m_variable = Variable(name);
}

QJSValue ScriptableVariable::resolve(ScriptableContext *c)
{
    QJSEngine *engine = m_engine ? m_engine : qjsEngine(this);
    if (!engine || !c || !c->context())
        return {};
    const QVariant value = withIndexedJsonConverted(m_variable.resolve(c->context()));
    // Handed over as a script value: a wrapper passed back as a bare QObject
    // pointer could be collected before the script gets it.
    if (isSafeString(value))
        return wrapSafeString(engine, getSafeString(value));
    keepObjectsOwnedByCpp(value);
    return engine->toScriptValue(value);
}

bool ScriptableVariable::isTrue(ScriptableContext *c)
{
    if (!c || !c->context())
        return false;
    return m_variable.isTrue(c->context());
}
