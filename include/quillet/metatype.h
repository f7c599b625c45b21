// Attribute lookups into QVariants: the process-wide registry of lookup operators and the enumeration value type.
#ifndef QUILLET_METATYPE_H
#define QUILLET_METATYPE_H

#include <quillet/quillet_export.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace Quillet
{

/// Looks the attribute @p property up in @p object; returns an invalid QVariant when there is none.
typedef QVariant (*LookupOperator)(const QVariant &object, const QString &property);

/// An enumeration value together with the enumeration it belongs to.
/// The value -1 stands for the enumeration itself rather than one of its keys.
struct QUILLET_EXPORT MetaEnumVariable {
    MetaEnumVariable() = default;
    explicit MetaEnumVariable(const QMetaEnum &metaEnum, int enumValue = -1)
        : enumerator(metaEnum)
        , value(enumValue)
    {
    }

    /// Same enumeration of the same meta-object (the identical name string, not equal text) and the same value.
    bool operator==(const MetaEnumVariable &other) const
    {
        return qstrcmp(enumerator.scope(), other.enumerator.scope()) == 0
            && enumerator.name() == other.enumerator.name() && value == other.value;
    }
    bool operator!=(const MetaEnumVariable &other) const { return !(*this == other); }
    /// Ordered by value alone.
    bool operator<(const MetaEnumVariable &other) const { return value < other.value; }

    QMetaEnum enumerator;
    int value = -1;
};

/// Attribute lookups for any QVariant, and the registry of lookup operators for types the library does not know.
///
/// Registration is not locked by itself: a registering caller holds the registry's lock around its check and
/// its registration, and finishes registering before templates render on other threads:
/// @code
/// MetaType::internalLock();
/// if (!MetaType::lookupAlreadyRegistered(id))
///     MetaType::registerLookUpOperator(id, &myLookup);
/// MetaType::internalUnlock();
/// @endcode
class QUILLET_EXPORT MetaType
{
public:
    MetaType() = delete;

    /// One attribute step: a property or enumeration of a QObject or gadget, an index or the size of a
    /// sequence, a key or attribute of a mapping, or whatever the registered operator gives.
    static QVariant lookup(const QVariant &object, const QString &property);

    /// Sets the operator for meta-type @p id, replacing any earlier one. Takes no lock.
    static void registerLookUpOperator(int id, LookupOperator op);
    /// True when a non-null operator is registered for @p id. Takes no lock.
    static bool lookupAlreadyRegistered(int id);

    /// Lock and unlock the registry's mutex around a check-and-register.
    static void internalLock();
    static void internalUnlock();
};

} // namespace Quillet

// Qt knows the type under the name "MetaEnumVariable" (QMetaType::fromName, registered as an alias when the
// library is loaded); QMetaType::name() gives the qualified "Quillet::MetaEnumVariable".
Q_DECLARE_METATYPE(Quillet::MetaEnumVariable)

#endif
