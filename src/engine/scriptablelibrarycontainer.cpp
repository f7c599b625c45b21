// ScriptableLibraryContainer: the tables of one script library file, kept by the engine.
#include "scriptablelibrarycontainer_p.h"

#include <quillet/filter.h>
#include <quillet/node.h>

#include <QtCore/QSet>

using namespace Quillet;

// Two hashes from name to object pointer are stored and returned by value, so a table already
// handed out keeps its entries when a setter or clear() changes the container, but its pointers
// dangle once clear() has deleted the objects.
ScriptableLibraryContainer::ScriptableLibraryContainer(const QHash<QString, AbstractNodeFactory *> &factories,
                                                       const QHash<QString, Filter *> &filters)
    : m_factories(factories)
    , m_filters(filters)
{
}

ScriptableLibraryContainer::~ScriptableLibraryContainer() = default;

QHash<QString, AbstractNodeFactory *> ScriptableLibraryContainer::factoryTable(const QString &)
{
    return m_factories;
}

QHash<QString, Filter *> ScriptableLibraryContainer::filterTable(const QString &)
{
    return m_filters;
}

void ScriptableLibraryContainer::setFactoryTable(const QHash<QString, AbstractNodeFactory *> &factoryTable)
{
    // The old pointers are dropped undeleted: if nobody received them, clear() has to run first or
    // they leak.
    m_factories = factoryTable;
}

void ScriptableLibraryContainer::setFilterTable(const QHash<QString, Filter *> &filterTable)
{
    m_filters = filterTable;
}

void ScriptableLibraryContainer::clear()
{
    // A table may list one object under several names; destroy it once.
    const auto factories = QSet<AbstractNodeFactory *>(m_factories.cbegin(), m_factories.cend());
    const auto filters = QSet<Filter *>(m_filters.cbegin(), m_filters.cend());
    qDeleteAll(factories);
    qDeleteAll(filters);
    // Emptied so that later calls hand out no deleted objects and a second clear() deletes
    // nothing.
    m_factories.clear();
    m_filters.clear();
}
