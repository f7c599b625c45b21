// ScriptableTagLibrary: the built-in tag library whose tags and filters are script files.
#ifndef QUILLET_SCRIPTABLETAGLIBRARY_H
#define QUILLET_SCRIPTABLETAGLIBRARY_H

#include "quillet_global_p.h"

#include <quillet/taglibraryinterface.h>

#include <QtCore/QObject>

namespace Quillet
{

// Placeholder until the script engine integration lands: provides nothing.
class QUILLET_AUTOTEST_EXPORT ScriptableTagLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_INTERFACES(Quillet::TagLibraryInterface)
public:
    explicit ScriptableTagLibrary(QObject *parent = nullptr);

    QHash<QString, AbstractNodeFactory *> factoryTable(const QString &name = QString()) override;
    QHash<QString, Filter *> filterTable(const QString &name = QString()) override;
};

} // namespace Quillet

#endif
