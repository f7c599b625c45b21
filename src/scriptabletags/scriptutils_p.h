// Calls into the script engine and the hand-over of objects and errors between C++ and scripts.
#ifndef QUILLET_SCRIPTUTILS_P_H
#define QUILLET_SCRIPTUTILS_P_H

#include <quillet/exception.h>
#include <quillet/safestring.h>

#include <QtQml/QJSValue>

#include <memory>
#include <vector>

class QJSEngine;
class QObject;

namespace Quillet
{

/// The outcome of a guarded call into a script function.
struct ScriptCallResult {
    QJSValue value; ///< the return value, or the thrown value when failed
    bool failed = false;
};

/// Calls @p function with @p thisObject and @p args. Unlike QJSValue::call()
/// this tells a thrown value from a returned one, so `throw "x"` fails too.
/// A returned error object counts as a failure as well.
ScriptCallResult callScriptFunction(QJSEngine *engine, const QJSValue &function, const QJSValue &thisObject,
                                    const QJSValueList &args);

/// Wraps an object that C++ keeps owning. Scripts can neither destroy() it
/// nor have the garbage collector delete it.
QJSValue wrapOwnedObject(QJSEngine *engine, QObject *object);

/// Wraps an object that reaches scripts from outside (application values,
/// nodes): it stays owned by C++ unless scripts already own it.
QJSValue wrapForeignObject(QJSEngine *engine, QObject *object);

/// Keeps the QObjects inside @p value (directly or inside lists and maps)
/// owned by C++ once the value is handed to a script: the script engine
/// otherwise takes over parentless objects that reach it through a QVariant.
void keepObjectsOwnedByCpp(const QVariant &value);

/// Makes @p owner the QObject parent of the wrappers that scripts create
/// (Variable(), FilterExpression(), Template(), Node(), and the safe strings
/// of mark_safe() and resolve()) for as long as it lives, so that they go
/// with it. Left to the garbage collector they would be freed by a deferred
/// delete, which never runs without an event loop. Scopes nest, the
/// innermost one wins; the owner must outlive the scope.
class ScriptObjectScope
{
public:
    ScriptObjectScope(QJSEngine *engine, QObject *owner);
    ~ScriptObjectScope();
    ScriptObjectScope(const ScriptObjectScope &) = delete;
    ScriptObjectScope &operator=(const ScriptObjectScope &) = delete;

private:
    QJSEngine *m_engine;
    QObject *m_previous;
};

/// The owner of the innermost ScriptObjectScope of @p engine. Null outside
/// any (the top level of a library file), where the garbage collector owns
/// what scripts create.
QObject *scriptObjectOwner(QJSEngine *engine);

/// A new safe-string wrapper holding @p string, owned by the current
/// ScriptObjectScope. Scripts may destroy() it. Read it only while holding
/// the returned value.
QJSValue wrapSafeString(QJSEngine *engine, const SafeString &string);

/// @p value, which came from a script, as C++ may keep it after the call:
/// safe-string wrappers become their SafeString, and the other wrappers of
/// this library, which go with the call that made them, become invalid
/// values. Lists and maps are converted item by item.
QVariant valueFromScript(const QVariant &value);

/// Safe-string wrappers for the arguments of one call into a script (a
/// filter's input and argument), deleted when this goes out of scope.
/// Made and deleted by C++, they leave nothing behind, where the garbage
/// collector keeps a little memory for every object it frees. Scripts that
/// keep one find a dead wrapper, and cannot destroy() it.
class CallScopedSafeStrings
{
public:
    CallScopedSafeStrings();
    ~CallScopedSafeStrings();
    CallScopedSafeStrings(const CallScopedSafeStrings &) = delete;
    CallScopedSafeStrings &operator=(const CallScopedSafeStrings &) = delete;

    QJSValue wrap(QJSEngine *engine, const SafeString &string);

private:
    std::vector<std::unique_ptr<QObject>> m_wrappers;
};

/// Raises @p e as a script error from C++ code that a script called. The
/// error keeps its code, so that errorFromScript() can restore it. Without
/// a script engine (a call from C++), @p e is rethrown as it is.
/// C++ exceptions must never unwind through the script engine's frames.
void throwToScript(QJSEngine *engine, const Exception &e);

/// Whether @p error is a library error raised by throwToScript().
bool isLibraryError(const QJSValue &error);

/// The Exception for a failed script call: the library error it carries,
/// with its position, or TagSyntaxError with the script engine's text of the
/// error, placed in the script file at the line the engine reports (and the
/// column, which only @p stackTrace of an evaluation has).
Exception errorFromScript(const QJSValue &error, const QStringList &stackTrace = QStringList());

} // namespace Quillet

#endif
