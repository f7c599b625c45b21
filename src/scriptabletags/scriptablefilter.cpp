// ScriptableFilter: a filter backed by a script function.
#include "scriptablefilter.h"

#include "scriptabletags/scriptablesafestring.h"
#include "scriptabletags/scriptutils_p.h"
#include "values/util_p.h"

#include <quillet/util.h>

#include <QtQml/QJSEngine>

using namespace Quillet;

// Runs a script function as a template filter: applyFilter() turns the input and argument into
// script values, makes the call and turns the result back into a QVariant. Wrappers made for or by
// the call live in locals of that method, so the result must be detached from them before it
// returns. Script values are touched only after checks that the engine still exists and that the
// caller is on its thread.
ScriptableFilter::ScriptableFilter(const QJSValue &filterObject, QJSEngine *engine, const QString &library,
                                   const QString &name)
    : m_filterObject(filterObject)
    , m_scriptEngine(engine)
    , m_library(library)
    , m_name(name)
{
}

ScriptableFilter::~ScriptableFilter() = default;

bool ScriptableFilter::isSafe() const
{
    // The pointer is a QPointer, so it reads null once the script engine has been destroyed.
    const QJSEngine *engine = m_scriptEngine.data();
    if (!engine || !onScriptThread(engine))
        return false;
    const QJSValue safe = m_filterObject.property(QStringLiteral("isSafe"));
    // Only a real boolean counts: a filter object with isSafe set to 1 or "true" is reported as
    // not safe.
    return safe.isBool() && safe.toBool();
}

QVariant ScriptableFilter::applyFilter(const QVariant &filterInput, const QVariant &filterArgument,
                                       bool autoescape) const
{
    Q_UNUSED(autoescape)
    // Scripts know only Qt's own containers.
    const QVariant input = withIndexedJsonConverted(filterInput);
    const QVariant argument = withIndexedJsonConverted(filterArgument);
    QJSEngine *engine = m_scriptEngine;
    if (!engine)
        return {};
    // Script engines are not thread-safe: a render on another thread must not enter this one.
    if (!onScriptThread(engine))
        throw scriptThreadError(m_library, QStringLiteral("filter '%1'").arg(m_name));

    // Declared first, so that the wrappers go only after every value that refers to them.
    CallScopedSafeStrings callWrappers;
    // What the filter makes (mark_safe() strings and the like) goes with the call.
    QObject made;
    // Locals are destroyed in reverse order: the scope ends first, then made deletes its children,
    // and callWrappers goes last.
    const ScriptObjectScope scope(engine, &made);
    QJSValue scriptInput;
    // A list is rebuilt item by item because objects inside it need the same wrapping as a lone
    // object. For a list of "a" and a node, index 0 takes the toScriptValue() path and index 1
    // goes through wrapForeignObject().
    if (input.typeId() == QMetaType::QVariantList) {
        const QVariantList list = input.toList();
        scriptInput = engine->newArray(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QVariant &item = list.at(i);
            if (item.canConvert<QObject *>()) {
                scriptInput.setProperty(quint32(i), wrapForeignObject(engine, item.value<QObject *>()));
            } else {
                keepObjectsOwnedByCpp(item);
                scriptInput.setProperty(quint32(i), engine->toScriptValue(item));
            }
        }
    } else if (isSafeString(input)) {
        scriptInput = callWrappers.wrap(engine, getSafeString(input));
    } else if (input.canConvert<QObject *>()) {
        scriptInput = wrapForeignObject(engine, input.value<QObject *>());
    } else {
        keepObjectsOwnedByCpp(input);
        scriptInput = engine->toScriptValue(input);
    }

    QJSValue scriptArgument;
    // The exact type is tested, so a plain QString argument takes the other branch and reaches the
    // script as an ordinary string.
    if (argument.metaType() == QMetaType::fromType<SafeString>()) {
        scriptArgument = callWrappers.wrap(engine, getSafeString(argument));
    } else {
        keepObjectsOwnedByCpp(argument);
        scriptArgument = engine->toScriptValue(argument);
    }

    const ScriptCallResult result = callScriptFunction(engine, m_filterObject, QJSValue(), {scriptInput, scriptArgument});
    // A library error is rethrown as an exception and so reaches the caller; any other script
    // error only makes the filter yield an invalid value.
    if (result.failed) {
        if (isLibraryError(result.value))
            throw errorFromScript(result.value);
        return {};
    }

    const QJSValue &value = result.value;
    if (value.isString())
        return QVariant::fromValue(getSafeString(QVariant(value.toString())));
    if (value.isQObject()) {
        // The SafeString is returned by value, as the wrapper itself may be deleted when this
        // method returns.
        if (auto *safeString = qobject_cast<ScriptableSafeString *>(value.toQObject()))
            return QVariant::fromValue(safeString->wrappedString());
        return {};
    }
    // Items may be wrappers that go with this call.
    if (value.isVariant() || value.isArray())
        return valueFromScript(value.toVariant());
    // Numbers, booleans, null and undefined end here: a script that returns 3 yields an invalid
    // value, one that returns "3" yields a string.
    return {};
}
