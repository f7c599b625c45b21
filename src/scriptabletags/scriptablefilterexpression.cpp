// ScriptableFilterExpression: a filter expression that scripts create and resolve.
#include "scriptablefilterexpression.h"

#include "scriptabletags/scriptablecontext.h"
#include "scriptabletags/scriptutils_p.h"
#include "values/util_p.h"

#include <quillet/util.h>

#include <QtQml/QJSEngine>

using namespace Quillet;

// Wraps a FilterExpression for scripts: init() parses it, then resolve(), isTrue() and equals()
// evaluate it against the Context inside a ScriptableContext. A missing context gives undefined or
// false, and library exceptions are turned into script errors.
ScriptableFilterExpression::ScriptableFilterExpression(QObject *parent)
    : QObject(parent)
{
}

ScriptableFilterExpression::ScriptableFilterExpression(QJSEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
}

// The new expression is assigned only after parsing succeeds, so a throw leaves the old one in
// place.
void ScriptableFilterExpression::init(const QString &content, Parser *parser)
{
    m_filterExpression = FilterExpression(content, parser);
}

QJSValue ScriptableFilterExpression::resolve(ScriptableContext *c)
{
    // The engine given at construction wins; qjsEngine() finds one only if this object has already
    // been exposed to a script engine.
    QJSEngine *engine = m_engine ? m_engine : qjsEngine(this);
    if (!engine || !c || !c->context())
        return {};
    QVariant value;
    // Filters run here and may throw.
    try {
        value = withIndexedJsonConverted(m_filterExpression.resolve(c->context()));
    } catch (const Exception &e) {
        throwToScript(engine, e);
        return {};
    }
    // A script value, not a bare QObject pointer that the collector could
    // free before the script gets it.
    if (isSafeString(value))
        return wrapSafeString(engine, getSafeString(value));
    // Objects in the result may still be in use by C++, so the collector must not claim them.
    keepObjectsOwnedByCpp(value);
    return engine->toScriptValue(value);
}

bool ScriptableFilterExpression::isTrue(ScriptableContext *c)
{
    if (!c || !c->context())
        return false;
    try {
        return m_filterExpression.isTrue(c->context());
    } catch (const Exception &e) {
        // The false below is only a placeholder: the script sees the raised error.
        throwToScript(m_engine ? m_engine : qjsEngine(this), e);
        return false;
    }
}

bool ScriptableFilterExpression::equals(ScriptableFilterExpression *other, ScriptableContext *scriptableC)
{
    if (!other || !scriptableC || !scriptableC->context())
        return false;
    Context *c = scriptableC->context();
    try {
        // Both sides are resolved against the same context, and a filter on either side may throw.
        return Quillet::equals(m_filterExpression.resolve(c), other->m_filterExpression.resolve(c));
    } catch (const Exception &e) {
        throwToScript(m_engine ? m_engine : qjsEngine(this), e);
        return false;
    }
}
