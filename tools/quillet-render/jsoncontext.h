// Turns a JSON document into the QVariant values a template context holds.
#ifndef QUILLET_JSONCONTEXT_H
#define QUILLET_JSONCONTEXT_H

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QSet>
#include <QtCore/QVariant>

#include <limits>

namespace Quillet
{

// Objects become QVariantHash, arrays QVariantList, integral numbers int (or
// qlonglong outside the int range), other numbers double, null an invalid
// QVariant. Nesting is bounded by the JSON parser itself, which refuses
// documents nested deeper than it can handle. The same key in many objects
// (every row of a list) is held once, shared through @p keys.
inline QVariant jsonToVariant(const QJsonValue &value, QSet<QString> *keys)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QVariantHash hash;
        hash.reserve(object.size());
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString key = it.key();
            auto shared = keys->constFind(key);
            if (shared == keys->cend())
                shared = keys->insert(key);
            hash.insert(*shared, jsonToVariant(it.value(), keys));
        }
        return hash;
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        QVariantList list;
        list.reserve(array.size());
        for (const QJsonValue &item : array)
            list.append(jsonToVariant(item, keys));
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

inline QVariant jsonToVariant(const QJsonValue &value)
{
    QSet<QString> keys;
    return jsonToVariant(value, &keys);
}

inline QVariantHash jsonObjectToHash(const QJsonObject &object)
{
    return jsonToVariant(object).toHash();
}

} // namespace Quillet

#endif
