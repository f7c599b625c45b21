// Calls into the script engine and the hand-over of objects and errors between C++ and scripts.
#include "scriptutils_p.h"

#include "scriptabletags/scriptablecontext.h"
#include "scriptabletags/scriptablefilterexpression.h"
#include "scriptabletags/scriptableparser.h"
#include "scriptabletags/scriptablesafestring.h"
#include "scriptabletags/scriptabletemplate.h"
#include "scriptabletags/scriptablevariable.h"

#include <quillet/node.h>

#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtQml/QJSEngine>

namespace
{

// Kept on the script engine object itself, out of reach of scripts.
const char guardedCallProperty[] = "_q_quilletGuardedCall";
// Its presence with a valid number is what isLibraryError() goes by to tell an error made by
// throwToScript() from any other error object.
const auto errorCodeProperty = QStringLiteral("quilletErrorCode");
// The position of a library error, which scripts hand on as a plain error object.
const auto errorTemplateProperty = QStringLiteral("quilletErrorTemplate");
// Set together with the template name and the column, and only for a valid position, so
// errorFromScript() tests for this one alone.
const auto errorLineProperty = QStringLiteral("quilletErrorLine");
const auto errorColumnProperty = QStringLiteral("quilletErrorColumn");
// Also a dynamic property of the engine; ScriptObjectScope writes it and scriptObjectOwner() reads
// it back.
const char scriptObjectOwnerProperty[] = "_q_quilletScriptObjectOwner";

// QJSValue::call() returns a thrown value as if it were returned; only
// inside the script can the two be told apart.
const auto guardedCallSource = QStringLiteral(
    "(function(f, self, args) {\n"
    "  try { return [true, f.apply(self, args)]; } catch (e) { return [false, e]; }\n"
    "})");

// Evaluates the wrapper function once per engine and keeps it in a property, so later calls only
// look it up. It is stored per engine because a QJSValue belongs to the engine that made it.
QJSValue guardedCall(QJSEngine *engine)
{
    const QVariant stored = engine->property(guardedCallProperty);
    if (stored.isValid())
        return stored.value<QJSValue>();
    const QJSValue function = engine->evaluate(guardedCallSource);
    engine->setProperty(guardedCallProperty, QVariant::fromValue(function));
    return function;
}

// Objects that scripts reach and that die with a call, a node or a template,
// any of which a context may outlive.
bool isScriptWrapper(const QObject *object)
{
    return qobject_cast<const ScriptableContext *>(object) || qobject_cast<const ScriptableFilterExpression *>(object)
        || qobject_cast<const Quillet::Node *>(object) || qobject_cast<const ScriptableParser *>(object)
        || qobject_cast<const ScriptableTemplate *>(object) || qobject_cast<const ScriptableVariable *>(object);
}

} // namespace

namespace Quillet
{

// Goes through guardedCall(), whose wrapper answers with a pair: a function returning 5 gives
// [true, 5], and `throw "x"` gives [false, "x"].
ScriptCallResult callScriptFunction(QJSEngine *engine, const QJSValue &function, const QJSValue &thisObject,
                                    const QJSValueList &args)
{
    // The wrapper hands this array to apply(), which spreads it into separate arguments again;
    // without arguments it is simply empty.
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
    // Must come before newQObject(), which gives a parentless object without an explicit ownership
    // to the garbage collector.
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

// Descends into lists, maps and hashes, so for [a, {k: b}] both a and b are marked. Other types
// are left alone.
void keepObjectsOwnedByCpp(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject *object = value.value<QObject *>();
        // objectOwnership() also answers CppOwnership for an object that was never marked; setting
        // it makes that explicit. Objects that scripts own fail the test and stay theirs.
        if (object && QJSEngine::objectOwnership(object) == QJSEngine::CppOwnership)
            QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return;
    }
    switch (type.id()) {
    case QMetaType::QVariantList:
        // The container is read in place, without a copy: the marking changes the objects pointed
        // to, not the variant.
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

// The initialiser saves the owner in force before the body replaces it; the destructor needs it to
// restore the enclosing scope.
ScriptObjectScope::ScriptObjectScope(QJSEngine *engine, QObject *owner)
    : m_engine(engine)
    , m_previous(scriptObjectOwner(engine))
{
    m_engine->setProperty(scriptObjectOwnerProperty, QVariant::fromValue(owner));
}

// Scopes of one engine must end in the reverse order of their creation, as local variables do.
// With B inside A, the end of B brings back A's owner, and the end of A brings back whatever was
// set before.
ScriptObjectScope::~ScriptObjectScope()
{
    m_engine->setProperty(scriptObjectOwnerProperty, QVariant::fromValue(m_previous));
}

QObject *scriptObjectOwner(QJSEngine *engine)
{
    // A property that was never set reads as an invalid variant, which converts to a null pointer.
    return engine->property(scriptObjectOwnerProperty).value<QObject *>();
}

QJSValue wrapSafeString(QJSEngine *engine, const SafeString &string)
{
    // With a null owner the wrapper has no parent, which leaves it to the garbage collector.
    auto *wrapper = new ScriptableSafeString(scriptObjectOwner(engine));
    wrapper->setContent(string);
    // A parent keeps the garbage collector off it, not destroy().
    QJSEngine::setObjectOwnership(wrapper, QJSEngine::JavaScriptOwnership);
    return engine->newQObject(wrapper);
}

QVariant valueFromScript(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QJSValue>()) {
        // Arrays and objects arrive as script values.
        const QVariant plain = value.value<QJSValue>().toVariant();
        // A script value that toVariant() cannot turn into a plain one comes back with the same
        // type; converting it again would recurse without end, so it is returned as it is.
        return plain.metaType() == type ? plain : valueFromScript(plain);
    }
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject *object = value.value<QObject *>();
        if (auto *safeString = qobject_cast<ScriptableSafeString *>(object))
            return QVariant::fromValue(safeString->wrappedString());
        // A null pointer fails both casts and is returned unchanged, as are application objects.
        if (isScriptWrapper(object))
            return {};
        return value;
    }
    switch (type.id()) {
    case QMetaType::QVariantList: {
        // Works on a copy and replaces items in place, so the length and order stay: a list of a
        // safe string and a context becomes its SafeString and an invalid value.
        QVariantList list = value.toList();
        for (QVariant &item : list)
            item = valueFromScript(item);
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (QVariant &item : map)
            item = valueFromScript(item);
        return map;
    }
    case QMetaType::QVariantHash: {
        QVariantHash hash = value.toHash();
        for (QVariant &item : hash)
            item = valueFromScript(item);
        return hash;
    }
    default:
        return value;
    }
}

CallScopedSafeStrings::CallScopedSafeStrings() = default;

CallScopedSafeStrings::~CallScopedSafeStrings() = default;

QJSValue CallScopedSafeStrings::wrap(QJSEngine *engine, const SafeString &string)
{
    auto wrapper = std::make_unique<ScriptableSafeString>();
    wrapper->setContent(string);
    // C++ ownership is essential here, as the unique_ptr deletes the wrapper; a collector or
    // script deleting it too would free it twice.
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
    const ErrorPosition position = e.position();
    if (position.isValid()) {
        error.setProperty(errorTemplateProperty, position.templateName());
        error.setProperty(errorLineProperty, position.line());
        error.setProperty(errorColumnProperty, position.column());
    }
    // throwError() only records the error in the engine. Control returns to the caller as usual,
    // and the script sees the error once the C++ method it called has returned.
    engine->throwError(error);
}

bool isLibraryError(const QJSValue &error)
{
    if (!error.isError())
        return false;
    const QJSValue code = error.property(errorCodeProperty);
    // The range check comes before errorFromScript() casts the number to Error: scripts can write
    // this property too, with any number.
    return code.isNumber() && code.toInt() > NoError && code.toInt() <= TagSyntaxError;
}

Exception errorFromScript(const QJSValue &error, const QStringList &stackTrace)
{
    if (isLibraryError(error)) {
        // Takes the bare message, since toString() would put the error's name in front of it.
        Exception e(Error(error.property(errorCodeProperty).toInt()), error.property(QStringLiteral("message")).toString());
        if (error.hasProperty(errorLineProperty)) {
            e.setPosition(ErrorPosition(error.property(errorTemplateProperty).toString(),
                                        error.property(errorLineProperty).toInt(),
                                        error.property(errorColumnProperty).toInt()));
        }
        return e;
    }
    Exception e(TagSyntaxError, error.toString());
    // A frame of an evaluation's trace reads "function:line:column:file".
    const QStringList frame = stackTrace.isEmpty() ? QStringList() : stackTrace.constFirst().split(QLatin1Char(':'));
    // A thrown value that is not an error object has no line of its own and depends on the trace
    // frame.
    int line = error.isError() ? error.property(QStringLiteral("lineNumber")).toInt() : 0;
    int column = 0;
    if (frame.size() > 3) {
        line = frame.at(1).toInt();
        column = qMax(0, frame.at(2).toInt());
    }
    const QString url = error.isError() ? error.property(QStringLiteral("fileName")).toString()
                                        : frame.mid(3).join(QLatin1Char(':'));
    // Without a line or a file the exception stays without a position, as for `throw "x"` with no
    // trace. A file URL becomes a plain path, here "/a/b.qs"; other names are kept as they are.
    if (line > 0 && !url.isEmpty()) {
        const QUrl fileUrl(url);
        e.setPosition(ErrorPosition(fileUrl.isLocalFile() ? fileUrl.toLocalFile() : url, line, column));
    }
    return e;
}

} // namespace Quillet
