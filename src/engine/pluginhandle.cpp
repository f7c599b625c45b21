// PluginHandle: loads a plug-in file and casts its root object to the tag library interface.
#include "pluginhandle_p.h"

#include <quillet/taglibraryinterface.h>

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QPluginLoader>

using namespace Quillet;

namespace
{
// Silent unless enabled: a failed candidate is normal during the search.
Q_LOGGING_CATEGORY(lcPluginHandle, "orbit.quillet", QtWarningMsg)

// A plug-in's instance function is not thread-safe: engines on two threads that
// load the same file at once would each make a root object, and one would leak.
QBasicMutex instanceMutex;
}

PluginHandle::PluginHandle(const QString &filePath)
    : loader(new QPluginLoader(filePath))
{
    {
        const QMutexLocker locker(&instanceMutex);
        instance = loader->instance();
    }
    if (!instance) {
        qCDebug(lcPluginHandle) << "Not a loadable plug-in:" << filePath << loader->errorString();
        return;
    }
    library = qobject_cast<TagLibraryInterface *>(instance);
    if (!library)
        qCDebug(lcPluginHandle) << "Plug-in is not a tag library:" << filePath;
}
