// The reverse filter: lists item by item, everything else as text, code point by code point.
#include "reversefilter.h"

#include <quillet/util.h>

#include <algorithm>

using namespace Quillet;

QVariant ReverseFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    if (!input.isValid())
        return QVariant();

    if (input.typeId() == QMetaType::QVariantList || input.typeId() == QMetaType::QStringList) {
        QVariantList items = input.toList();
        std::reverse(items.begin(), items.end());
        return items;
    }

    // Surrogate pairs stay in order, so characters outside the BMP survive.
    const QString text = getSafeString(input).string();
    QString reversed;
    reversed.reserve(text.size());
    for (qsizetype i = text.size(); i > 0;) {
        --i;
        if (i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()) {
            --i;
            reversed.append(text.mid(i, 2));
        } else {
            reversed.append(text.at(i));
        }
    }
    // A plain QString: reversing "&amp;" breaks the entity, so the result is
    // never trusted and is escaped when auto-escaping is on, even when the
    // input was marked safe.
    return reversed;
}
