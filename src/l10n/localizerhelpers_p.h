// Text operations shared by the localizers: filling message arguments and count markers.
#ifndef QUILLET_LOCALIZERHELPERS_P_H
#define QUILLET_LOCALIZERHELPERS_P_H

#include "quillet_global_p.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

namespace Quillet
{

/// Fills the lowest-numbered placeholders of @p text with @p arguments, in
/// order. Ints are written in decimal, doubles in the shortest exact form,
/// date-times in Qt::TextDate form, strings (safe or not) as their text;
/// a value with no conversion to text fills in nothing.
QUILLET_AUTOTEST_EXPORT QString applyArguments(const QString &text, const QVariantList &arguments);

/// Replaces every "%n" with @p n and every "%Ln" with @p n grouped as the
/// default locale groups digits; a negative @p n (no count) leaves the text alone.
QUILLET_AUTOTEST_EXPORT QString applyCount(const QString &text, qint64 n);
/// The same for a count given as a value: any integer type at its full width,
/// other values as countValue() reads them.
QUILLET_AUTOTEST_EXPORT QString applyCount(const QString &text, const QVariant &count);

/// A count given as a value, as a 64-bit integer: a qulonglong beyond the
/// range saturates, a double is rounded and clamped, anything else is
/// converted; a NaN is no count (-1).
QUILLET_AUTOTEST_EXPORT qint64 countValue(const QVariant &count);

} // namespace Quillet

#endif
