// Reading template values as numbers, for the tags and filters that compute with them.
#ifndef QUILLET_PLUGINS_NUMBERS_H
#define QUILLET_PLUGINS_NUMBERS_H

#include "tagutils.h"

#include <quillet/util.h>

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cmath>
#include <limits>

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

// isBuiltInNumber, or a character type (which compares as a number).
inline bool isNumberOrCharacter(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return isBuiltInNumber(value);
    }
}

// An integer: an integral number type (not bool, not a character; an unsigned value above the 64-bit signed range
// is none) or a string holding a decimal integer, surrounding spaces allowed.
inline bool readInteger(const QVariant &value, qint64 *result)
{
    switch (value.typeId()) {
    case QMetaType::Int:
        // The common case, read without QVariant's conversion.
        *result = *static_cast<const int *>(value.constData());
        return true;
    case QMetaType::LongLong:
        *result = *static_cast<const qlonglong *>(value.constData());
        return true;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
        *result = value.toLongLong();
        return true;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return false;
        *result = qint64(u);
        return true;
    }
    default:
        break;
    }
    if (!Quillet::isSafeString(value))
        return false;
    bool ok = false;
    const QString text = TagUtils::plainText(value);
    const qint64 parsed = QStringView(text).trimmed().toLongLong(&ok);
    if (ok)
        *result = parsed;
    return ok;
}

// A number: any numeric type (not bool, not a character) or a string holding a decimal number in the C locale,
// surrounding spaces allowed; strings must give a finite value.
inline bool readNumber(const QVariant &value, double *result)
{
    switch (value.typeId()) {
    case QMetaType::Int:
        *result = *static_cast<const int *>(value.constData());
        return true;
    case QMetaType::LongLong:
        *result = double(*static_cast<const qlonglong *>(value.constData()));
        return true;
    case QMetaType::Double:
        *result = *static_cast<const double *>(value.constData());
        return true;
    default:
        break;
    }
    if (isBuiltInNumber(value)) {
        *result = value.toDouble();
        return true;
    }
    if (!Quillet::isSafeString(value))
        return false;
    bool ok = false;
    const QString text = TagUtils::plainText(value);
    const double parsed = QStringView(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    *result = parsed;
    return true;
}

// readNumber, finite values only.
inline bool toDouble(const QVariant &value, double *result)
{
    double d = 0;
    if (!readNumber(value, &d) || !std::isfinite(d))
        return false;
    *result = d;
    return true;
}

// readInteger, with other numbers truncated towards zero.
inline bool toInteger(const QVariant &value, qint64 *result)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return false;
        *result = static_cast<qint64>(d);
        return true;
    }
    return readInteger(value, result);
}

} // namespace Numbers

#endif
