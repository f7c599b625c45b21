// Which values the standard libraries walk as mappings.
#ifndef QUILLET_PLUGINS_CONTAINERS_H
#define QUILLET_PLUGINS_CONTAINERS_H

#include <QtCore/QAssociativeIterable>
#include <QtCore/QVariant>

namespace Quillet
{
namespace Containers
{

// Qt reports some types as convertible to a hash that offer no view to walk them (a QJsonValue, a CBOR map, an
// application's type with only a converter); a view asked of such a value anyway misreads it. Only types with
// a real view are walked as mappings. Sequences of every kind are read with Quillet::sequenceItems().
inline bool isMapping(const QVariant &value)
{
    return QMetaType::canConvert(value.metaType(), QMetaType::fromType<QAssociativeIterable>());
}

} // namespace Containers
} // namespace Quillet

#endif
