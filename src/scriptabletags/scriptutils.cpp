// Calls into the script engine and the hand-over of objects and errors between C++ and scripts.
#include "scriptutils_p.h"

#include "scriptabletags/scriptablesafestring.h"

#include <QtCore/QVariant>
#include <QtQml/QJSEngine>

namespace
{

// Kept on the script engine object itself, out of reach of scripts.
const char guardedCallProperty[] = "_q_quilletGuardedCall";
const auto errorCodeProperty = QStringLiteral("quilletErrorCode");

// QJSValue::call() returns a thrown value as if it were returned; only
// inside the script can the two be told apart.
const auto guardedCallSource = QStringLiteral(
    "(function(f, self, args) {\n"
    "  try { return [true, f.apply(self, args)]; } catch (e) { return [false, e]; }\n"
    "})");

QJSValue guardedCall(QJSEngine *engine)
{
    const QVariant stored = engine->property(guardedCallProperty);
    if (stored.isValid())
        return stored.value<QJSValue>();
    const QJSValue function = engine->evaluate(guardedCallSource);
    engine->setProperty(guardedCallProperty, QVariant::fromValue(function));
    return function;
}

} // namespace

namespace Quillet
{

ScriptCallResult callScriptFunction(QJSEngine *engine, const QJSValue &function, const QJSValue &thisObject,
                                    const QJSValueList &args)
{
    QJSValue argArray = engine->newArray(args.size());
    for (qsizetype i = 0; i < args.size(); ++i)
        argArray.setProperty(quint32(i), args.at(i));

    const QJSValue outcome = guardedCall(engine).call({function, thisObject, argArray});
    ScriptCallResult result;
    if (!outcome.isArray()) {
        // The call never completed (the engine was interrupted, for instance).
        result.value = outcome;
        result.failed = true;
        return result;
    }
    result.value = outcome.property(1);
    result.failed = !outcome.property(0).toBool() || result.value.isError();
    return result;
}

QJSValue wrapOwnedObject(QJSEngine *engine, QObject *object)
{
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return engine->newQObject(object);
}

QJSValue wrapForeignObject(QJSEngine *engine, QObject *object)
{
    // An object that a script made itself (a Variable() result, say) stays
    // the script's; anything else is marked so that newQObject() leaves it be.
    if (object && QJSEngine::objectOwnership(object) == QJSEngine::CppOwnership)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return engine->newQObject(object);
}

void keepObjectsOwnedByCpp(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject *object = value.value<QObject *>();
        if (object && QJSEngine::objectOwnership(object) == QJSEngine::CppOwnership)
            QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return;
    }
    switch (type.id()) {
    case QMetaType::QVariantList:
        for (const QVariant &item : *static_cast<const QVariantList *>(value.constData()))
            keepObjectsOwnedByCpp(item);
        break;
    case QMetaType::QVariantMap:
        for (const QVariant &item : *static_cast<const QVariantMap *>(value.constData()))
            keepObjectsOwnedByCpp(item);
        break;
    case QMetaType::QVariantHash:
        for (const QVariant &item : *static_cast<const QVariantHash *>(value.constData()))
            keepObjectsOwnedByCpp(item);
        break;
    default:
        break;
    }
}

QJSValue wrapSafeString(QJSEngine *engine, const SafeString &string)
{
    // No parent: the garbage collector frees it once the script lets it go.
    auto *wrapper = new ScriptableSafeString;
    wrapper->setContent(string);
    QJSEngine::setObjectOwnership(wrapper, QJSEngine::JavaScriptOwnership);
    return engine->newQObject(wrapper);
}

CallScopedSafeStrings::CallScopedSafeStrings() = default;

CallScopedSafeStrings::~CallScopedSafeStrings() = default;

QJSValue CallScopedSafeStrings::wrap(QJSEngine *engine, const SafeString &string)
{
    auto wrapper = std::make_unique<ScriptableSafeString>();
    wrapper->setContent(string);
    const QJSValue value = wrapOwnedObject(engine, wrapper.get());
    m_wrappers.push_back(std::move(wrapper));
    return value;
}

void throwToScript(QJSEngine *engine, const Exception &e)
{
    if (!engine)
        throw e;
    QJSValue error = engine->newErrorObject(QJSValue::GenericError, e.message());
    error.setProperty(errorCodeProperty, int(e.errorCode()));
    engine->throwError(error);
}

bool isLibraryError(const QJSValue &error)
{
    if (!error.isError())
        return false;
    const QJSValue code = error.property(errorCodeProperty);
    return code.isNumber() && code.toInt() > NoError && code.toInt() <= TagSyntaxError;
}

Exception errorFromScript(const QJSValue &error)
{
    if (isLibraryError(error))
        return Exception(Error(error.property(errorCodeProperty).toInt()), error.property(QStringLiteral("message")).toString());
    return Exception(TagSyntaxError, error.toString());
}

} // namespace Quillet
