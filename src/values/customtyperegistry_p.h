// The process-wide table of lookup operators for types that MetaType::lookup does not handle itself.
#ifndef QUILLET_CUSTOMTYPEREGISTRY_P_H
#define QUILLET_CUSTOMTYPEREGISTRY_P_H

#include "quillet_global_p.h"

#include <quillet/metatype.h>

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>

namespace Quillet
{

Q_DECLARE_LOGGING_CATEGORY(lcCustomTypeRegistry)

class QUILLET_AUTOTEST_EXPORT CustomTypeRegistry
{
public:
    /// The one registry of the process, created with the two built-in operators on first use.
    static CustomTypeRegistry *instance();

    void registerLookupOperator(int id, LookupOperator op);
    bool lookupAlreadyRegistered(int id) const;

    /// Hands the step to the operator registered for the value's type; warns when there is none.
    QVariant lookup(const QVariant &object, const QString &property) const;

    QHash<int, LookupOperator> lookupOperators;
    QMutex mutex;

    // Cached here so that the hot path of MetaType::lookup needs no further one-time guards.
    const int safeStringTypeId;
    const int metaEnumVariableTypeId;

private:
    CustomTypeRegistry();
    Q_DISABLE_COPY(CustomTypeRegistry)
};

/// The built-in string attributes of a SafeString ("upper", "isdigit", "title", ...).
QVariant safeStringLookup(const QVariant &object, const QString &property);
/// The built-in attributes of a MetaEnumVariable ("key", "value", "keyCount", an index, ...).
QVariant metaEnumVariableLookup(const QVariant &object, const QString &property);

} // namespace Quillet

#endif
