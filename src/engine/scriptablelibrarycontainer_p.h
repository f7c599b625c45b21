// ScriptableLibraryContainer: the tables of one script library file, kept by the engine.
#ifndef QUILLET_SCRIPTABLELIBRARYCONTAINER_P_H
#define QUILLET_SCRIPTABLELIBRARYCONTAINER_P_H

#include "quillet_global_p.h"

#include <quillet/taglibraryinterface.h>

#include <QtCore/QHash>
#include <QtCore/QString>

namespace Quillet
{

// Hands the stored tables to whoever asks. The objects in them belong to the
// receiver, so neither replacing a table nor destroying the container
// destroys them; only clear() does, for tables nobody received.
class QUILLET_AUTOTEST_EXPORT ScriptableLibraryContainer : public TagLibraryInterface
{
public:
    ScriptableLibraryContainer(const QHash<QString, AbstractNodeFactory *> &factories,
                               const QHash<QString, Filter *> &filters);
    ~ScriptableLibraryContainer() override;

    QHash<QString, AbstractNodeFactory *> factoryTable(const QString &name = QString()) override;
    QHash<QString, Filter *> filterTable(const QString &name = QString()) override;

    void setFactoryTable(const QHash<QString, AbstractNodeFactory *> &factoryTable);
    void setFilterTable(const QHash<QString, Filter *> &filterTable);

    // Destroys every factory and filter listed, then empties both tables.
    void clear();

private:
    Q_DISABLE_COPY(ScriptableLibraryContainer)
    QHash<QString, AbstractNodeFactory *> m_factories;
    QHash<QString, Filter *> m_filters;
};

} // namespace Quillet

#endif
