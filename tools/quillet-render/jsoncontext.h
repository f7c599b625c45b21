// Turns a JSON document into the QVariant values a template context holds.
#ifndef QUILLET_JSONCONTEXT_H
#define QUILLET_JSONCONTEXT_H

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QVariant>

#include <limits>

namespace Quillet
{

// Objects become QVariantHash, arrays QVariantList, integral numbers int (or
// qlonglong outside the int range), other numbers double, null an invalid
// QVariant. Nesting is bounded by the JSON parser itself, which refuses
// documents nested deeper than it can handle.
inline QVariant jsonToVariant(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QVariantHash hash;
        hash.reserve(object.size());
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            hash.insert(it.key(), jsonToVariant(it.value()));
        return hash;
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        QVariantList list;
        list.reserve(array.size());
        for (const QJsonValue &item : array)
            list.append(jsonToVariant(item));
        return list;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong) {
            const qlonglong n = number.toLongLong();
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                return int(n);
            return n;
        }
        return value.toDouble();
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QVariant();
}

inline QVariantHash jsonObjectToHash(const QJsonObject &object)
{
    return jsonToVariant(object).toHash();
}

} // namespace Quillet

#endif
