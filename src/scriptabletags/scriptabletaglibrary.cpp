// ScriptableTagLibrary: the built-in tag library whose tags and filters are script files.
#include "scriptabletaglibrary.h"

#include "scriptabletags/scriptablefilter.h"
#include "scriptabletags/scriptablehelperfunctions.h"
#include "scriptabletags/scriptablenode.h"
#include "scriptabletags/scriptutils_p.h"

#include <quillet/exception.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtQml/QJSEngine>

using namespace Quillet;

namespace
{

// Node(name, args...) packs its arguments into one array for the C++ side.
const auto nodeFunctionSource = QStringLiteral(
    "\n"
    "            (function() {\n"
    "              return internalQuilletFunctions.ScriptableNodeConstructor(\n"
    "                Array.prototype.slice.call(arguments));\n"
    "            })\n"
    "          ");

} // namespace

ScriptableTagLibrary::ScriptableTagLibrary(QObject *parent)
    : QObject(parent)
    , m_scriptEngine(new QJSEngine(this))
    , m_functions(new ScriptableHelperFunctions)
{
    m_functions->setScriptEngine(m_scriptEngine);
    // Every object handed to scripts that C++ owns is marked so: scripts get
    // a destroy() method on each wrapper, and could otherwise delete this
    // library together with the engine that runs them.
    m_functionsObject = wrapOwnedObject(m_scriptEngine, m_functions);

    QJSValue global = m_scriptEngine->globalObject();
    global.setProperty(QStringLiteral("internalQuilletFunctions"), m_functionsObject);
    global.setProperty(QStringLiteral("Node"), m_scriptEngine->evaluate(nodeFunctionSource, QString(), 1));
    global.setProperty(QStringLiteral("Variable"),
                       m_functionsObject.property(QStringLiteral("ScriptableVariableConstructor")));
    global.setProperty(QStringLiteral("FilterExpression"),
                       m_functionsObject.property(QStringLiteral("ScriptableFilterExpressionConstructor")));
    global.setProperty(QStringLiteral("Template"),
                       m_functionsObject.property(QStringLiteral("ScriptableTemplateConstructor")));
    global.setProperty(QStringLiteral("Library"), wrapOwnedObject(m_scriptEngine, this));
    global.setProperty(QStringLiteral("AbstractNodeFactory"),
                       wrapOwnedObject(m_scriptEngine, new ScriptableNodeFactory(this)));
    global.setProperty(QStringLiteral("mark_safe"), m_functionsObject.property(QStringLiteral("markSafeFunction")));
}

ScriptableTagLibrary::~ScriptableTagLibrary()
{
    // The engine goes first: the objects it holds (safe strings, parser
    // wrappers, unclaimed nodes) may refer to the functions object.
    m_functionsObject = QJSValue();
    delete m_scriptEngine;
    delete m_functions;
}

bool ScriptableTagLibrary::evaluateScript(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString program = QString::fromUtf8(file.readAll());
    file.close();

    // The stack trace tells a thrown value from a result: `throw "x"` is not
    // an error object.
    QStringList exceptionStackTrace;
    // Named after its file, so that errors point into it.
    const QJSValue result = m_scriptEngine->evaluate(program, QFileInfo(fileName).absoluteFilePath(), 1, &exceptionStackTrace);
    if (result.isError() || !exceptionStackTrace.isEmpty())
        throw errorFromScript(result, exceptionStackTrace);
    return true;
}

QHash<QString, AbstractNodeFactory *> ScriptableTagLibrary::factoryTable(const QString &name)
{
    m_factoryNames.clear();
    QHash<QString, AbstractNodeFactory *> factories;
    if (!evaluateScript(name))
        return factories;

    const QJSValue global = m_scriptEngine->globalObject();
    for (auto it = m_factoryNames.cbegin(), end = m_factoryNames.cend(); it != end; ++it) {
        auto *factory = new ScriptableNodeFactory;
        factory->setScriptEngine(m_scriptEngine);
        factory->setFactory(global.property(it.value()));
        factories.insert(it.key(), factory);
    }
    return factories;
}

QHash<QString, Filter *> ScriptableTagLibrary::filterTable(const QString &name)
{
    m_filterNames.clear();
    QHash<QString, Filter *> filters;
    if (!evaluateScript(name))
        return filters;

    const QJSValue global = m_scriptEngine->globalObject();
    for (const QString &filterName : std::as_const(m_filterNames)) {
        const QJSValue filterObject = global.property(filterName);
        const QString publishedName = filterObject.property(QStringLiteral("filterName")).toString();
        // A later registration under the same name wins; the one it
        // replaces has no other owner.
        delete filters.value(publishedName);
        filters.insert(publishedName, new ScriptableFilter(filterObject, m_scriptEngine));
    }
    return filters;
}

void ScriptableTagLibrary::addFactory(const QString &factoryName, const QString &tagname)
{
    m_factoryNames.insert(tagname, factoryName);
}

void ScriptableTagLibrary::addFilter(const QString &filterName)
{
    m_filterNames.append(filterName);
}
