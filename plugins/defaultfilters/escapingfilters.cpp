// Escaping filters: escape, force_escape, safe and safeseq.
#include "escapingfilters.h"

#include "filterhelpers.h"

using namespace Quillet;
using namespace Quillet::FilterHelpers;

QVariant EscapeFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    return toVariant(markForEscaping(getSafeString(input)));
}

QVariant ForceEscapeFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    // Escaped now, whatever the input's mark; the entities are final text.
    return toVariant(markSafe(escape(QString(getSafeString(input).string()))));
}

QVariant SafeFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    // Only text carries a mark; numbers, dates and lists keep their type so
    // that comparisons and loops over them still work.
    if (!isString(input))
        return input;
    return toVariant(markSafe(getSafeString(input)));
}

QVariant SafeSeqFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    QVariantList list;
    if (!sequenceItems(input, &list))
        return input;
    for (QVariant &item : list) {
        if (isString(item))
            item = toVariant(markSafe(getSafeString(item)));
    }
    return list;
}
