// ScriptableTagLibrary placeholder: no script support yet.
#include "scriptabletaglibrary.h"

using namespace Quillet;

ScriptableTagLibrary::ScriptableTagLibrary(QObject *parent)
    : QObject(parent)
{
}

QHash<QString, AbstractNodeFactory *> ScriptableTagLibrary::factoryTable(const QString &)
{
    return {};
}

QHash<QString, Filter *> ScriptableTagLibrary::filterTable(const QString &)
{
    return {};
}
