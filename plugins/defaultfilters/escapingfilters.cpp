// Escaping filters: escape, force_escape, safe, safeseq and escapeseq.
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

QVariant EscapeSeqFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    QVariantList list;
    if (!sequenceItems(input, &list))
        return input;
    for (QVariant &item : list) {
        // Numbers print no markup; everything else becomes its escaped text, nested lists in their printed form.
        double number = 0;
        if (item.typeId() == QMetaType::Bool || (!isString(item) && readNumber(item, &number)))
            continue;
        QVariantList nested;
        const SafeString text = sequenceItems(item, &nested) ? toString(nested) : getSafeString(item);
        item = toVariant(markSafe(conditionalEscape(text)));
    }
    return list;
}
