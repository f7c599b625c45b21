// EnginePrivate: the engine's settings, its library caches and the library search.
#ifndef QUILLET_ENGINE_P_H
#define QUILLET_ENGINE_P_H

#include "quillet_global_p.h"

#include "engine/pluginhandle_p.h"

#include <quillet/engine.h>
#include <quillet/renderlimits.h>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <mutex>

namespace Quillet
{

struct CompileRecord;
class ScriptableLibraryContainer;
class ScriptableTagLibrary;

class QUILLET_AUTOTEST_EXPORT EnginePrivate
{
public:
    explicit EnginePrivate(Engine *engine);

    static EnginePrivate *get(Engine *engine) { return engine->d_func(); }

    // The first matching file of the first plug-in directory that holds a
    // tag library; cached under @p name when found, else an unusable handle.
    PluginHandle loadPluginLibrary(const QString &name);

    // The cached container of the script file @p fileName with freshly run tables.
    ScriptableLibraryContainer *loadScriptLibraryFile(const QString &name, const QString &fileName);

    // The path of the script file for @p name under the plug-in paths or
    // through the loaders, or empty. Only plain file names are looked up.
    QString findScriptLibraryFile(const QString &name) const;

    // The script file the library @p name stands for, or empty without the script tag library or the file.
    QString scriptLibraryFile(const QString &name) const;

    // Engine::loadByName, asking only the loaders @p policy allows when there is one.
    Template loadByName(const QString &name, const TemplatePolicy *policy) const;

    // Whether @p name can stand for a file inside a plug-in directory.
    static bool isPlainLibraryName(const QString &name);

    Engine *const q_ptr;

    // Renders on other threads load templates and find media through the engine (extends, include,
    // media_finder), which compiles and fills the caches below and the loaders' caches: everything that loads,
    // compiles or asks the loaders holds this. Recursive, since
    // a load compiles and may load again. A std:: mutex, whose hand-over ThreadSanitizer sees.
    mutable std::recursive_mutex m_loadMutex;

    QHash<QString, PluginHandle> m_libraries;
    // Keyed by the script file's full path; owned.
    QHash<QString, ScriptableLibraryContainer *> m_scriptableLibraries;

    QList<QSharedPointer<AbstractTemplateLoader>> m_loaders;
    QStringList m_pluginDirs;
    QStringList m_defaultLibraries;
    // A child of the engine; created by loadDefaultLibraries() on demand.
    ScriptableTagLibrary *m_scriptableTagLibrary = nullptr;
    bool m_smartTrimEnabled = false;
    TemplatePolicy m_policy;
    RenderLimits m_renderLimits;
    // Set by the checker for the compilation it asks for; taken by that compilation's parser.
    CompileRecord *m_record = nullptr;
    UndefinedLookupPolicy m_undefinedLookupPolicy = UndefinedLookupPolicy::Lenient;
};

} // namespace Quillet

#endif
