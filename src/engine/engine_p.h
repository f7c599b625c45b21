// EnginePrivate: the engine's settings, its library caches and the library search.
#ifndef QUILLET_ENGINE_P_H
#define QUILLET_ENGINE_P_H

#include "quillet_global_p.h"

#include "engine/pluginhandle_p.h"

#include <quillet/engine.h>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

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

    // The cached container of the script file for @p name with freshly run
    // tables, or null without the script tag library or without the file.
    ScriptableLibraryContainer *loadScriptLibrary(const QString &name);

    // The path of the script file for @p name under the plug-in paths or
    // through the loaders, or empty. Only plain file names are looked up.
    QString findScriptLibraryFile(const QString &name) const;

    // Whether @p name can stand for a file inside a plug-in directory.
    static bool isPlainLibraryName(const QString &name);

    Engine *const q_ptr;

    QHash<QString, PluginHandle> m_libraries;
    // Keyed by the script file's full path; owned.
    QHash<QString, ScriptableLibraryContainer *> m_scriptableLibraries;

    QList<QSharedPointer<AbstractTemplateLoader>> m_loaders;
    QStringList m_pluginDirs;
    QStringList m_defaultLibraries;
    // A child of the engine; created by loadDefaultLibraries() on demand.
    ScriptableTagLibrary *m_scriptableTagLibrary = nullptr;
    bool m_smartTrimEnabled = false;
    // Set by the checker for the compilation it asks for; taken by that compilation's parser.
    CompileRecord *m_record = nullptr;
    UndefinedLookupPolicy m_undefinedLookupPolicy = UndefinedLookupPolicy::Lenient;
};

} // namespace Quillet

#endif
