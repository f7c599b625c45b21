// PluginHandle: loads a plug-in file and casts its root object to the tag library interface.
#include "pluginhandle_p.h"

#include <quillet/taglibraryinterface.h>

#include <QtCore/QLoggingCategory>
#include <QtCore/QPluginLoader>

using namespace Quillet;

namespace
{
// Silent unless enabled: a failed candidate is normal during the search.
Q_LOGGING_CATEGORY(lcPluginHandle, "orbit.quillet", QtWarningMsg)
}

PluginHandle::PluginHandle(const QString &filePath)
    : loader(new QPluginLoader(filePath))
{
    instance = loader->instance();
    if (!instance) {
        qCDebug(lcPluginHandle) << "Not a loadable plug-in:" << filePath << loader->errorString();
        return;
    }
    library = qobject_cast<TagLibraryInterface *>(instance);
    if (!library)
        qCDebug(lcPluginHandle) << "Plug-in is not a tag library:" << filePath;
}
