// Reading template values as numbers, for the tags that compute with them.
#ifndef QUILLET_PLUGINS_NUMBERS_H
#define QUILLET_PLUGINS_NUMBERS_H

#include "tagutils.h"

#include <quillet/util.h>

#include <QtCore/QLocale>
#include <QtCore/QVariant>

#include <cmath>

namespace Numbers
{

inline bool isBuiltInNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Numbers as they are, strings when their whole text is a finite number in the C locale; false otherwise.
inline bool toDouble(const QVariant &value, double *result)
{
    bool ok = false;
    if (isBuiltInNumber(value))
        *result = value.toDouble(&ok);
    else if (Quillet::isSafeString(value))
        *result = QLocale::c().toDouble(TagUtils::plainText(value).trimmed(), &ok);
    return ok && std::isfinite(*result);
}

// Integers as they are, other numbers truncated, strings when their whole text is an integer.
inline bool toInteger(const QVariant &value, qint64 *result)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return false;
        *result = static_cast<qint64>(d);
        return true;
    }
    bool ok = false;
    if (isBuiltInNumber(value))
        *result = value.toLongLong(&ok);
    else if (Quillet::isSafeString(value))
        *result = QLocale::c().toLongLong(TagUtils::plainText(value).trimmed(), &ok);
    return ok;
}

} // namespace Numbers

#endif
