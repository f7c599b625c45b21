// PluginHandle: one tag library plug-in file as the engine loaded it.
#ifndef QUILLET_PLUGINHANDLE_P_H
#define QUILLET_PLUGINHANDLE_P_H

#include "quillet_global_p.h"

#include <QtCore/QSharedPointer>
#include <QtCore/QString>

QT_BEGIN_NAMESPACE
class QObject;
class QPluginLoader;
QT_END_NAMESPACE

namespace Quillet
{

class TagLibraryInterface;

// Copies share the loader. The plug-in is never unloaded: factories and
// filters it made may outlive every handle.
class QUILLET_AUTOTEST_EXPORT PluginHandle
{
public:
    // An unusable handle.
    PluginHandle() = default;

    // Loads the plug-in at @p filePath and creates its root object.
    explicit PluginHandle(const QString &filePath);

    bool isUsable() const { return library != nullptr; }

    QObject *instance = nullptr;
    TagLibraryInterface *library = nullptr;
    QSharedPointer<QPluginLoader> loader;
};

} // namespace Quillet

#endif
