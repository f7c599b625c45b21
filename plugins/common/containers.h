// Which values the standard libraries walk as mappings or sequences.
#ifndef QUILLET_PLUGINS_CONTAINERS_H
#define QUILLET_PLUGINS_CONTAINERS_H

#include <QtCore/QAssociativeIterable>
#include <QtCore/QSequentialIterable>
#include <QtCore/QVariant>

namespace Quillet
{
namespace Containers
{

// Qt reports some types as convertible to a hash or a list that offer no view to walk them (a QJsonValue, a
// CBOR map, an application's type with only a converter); a view asked of such a value anyway misreads it.
// Only types with a real view are walked through one.
inline bool isMapping(const QVariant &value)
{
    return QMetaType::canConvert(value.metaType(), QMetaType::fromType<QAssociativeIterable>());
}

inline bool isSequence(const QVariant &value)
{
    return QMetaType::canConvert(value.metaType(), QMetaType::fromType<QSequentialIterable>());
}

} // namespace Containers
} // namespace Quillet

#endif
