// Text operations shared by the localizers: filling message arguments and count markers.
#ifndef QUILLET_LOCALIZERHELPERS_P_H
#define QUILLET_LOCALIZERHELPERS_P_H

#include "quillet_global_p.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>

namespace Quillet
{

/// Fills the lowest-numbered placeholders of @p text with @p arguments, in
/// order. Ints are written in decimal, doubles in the shortest exact form,
/// date-times in Qt::TextDate form, strings (safe or not) as their text;
/// a value with no conversion to text fills in nothing.
QUILLET_AUTOTEST_EXPORT QString applyArguments(const QString &text, const QVariantList &arguments);

/// Replaces every "%n" with @p n and every "%Ln" with @p n grouped as the
/// default locale groups digits; a negative @p n leaves the text alone.
QUILLET_AUTOTEST_EXPORT QString applyCount(const QString &text, int n);

} // namespace Quillet

#endif
