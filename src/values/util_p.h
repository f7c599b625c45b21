// Number formatting and container tests shared by the value functions, the lookups and the nodes that print values.
#ifndef QUILLET_UTIL_P_H
#define QUILLET_UTIL_P_H

#include "values/jsonindex_p.h"

#include <QtCore/QJsonValue>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <type_traits>

namespace Quillet
{

// Equal texts held once: the keys of records of one shape, or the names of one template, repeat the same few
// texts, and each is then one shared copy.
class TextPool
{
public:
    QString shared(const QString &text)
    {
        const auto it = m_texts.constFind(text);
        if (it != m_texts.cend())
            return *it;
        m_texts.insert(text);
        return text;
    }
    // The same for a part of a longer text: only a text not seen before is copied out of it.
    QString shared(QStringView text)
    {
        // The key borrows the characters just for the lookup.
        const auto it = m_texts.constFind(QString::fromRawData(text.data(), text.size()));
        if (it != m_texts.cend())
            return *it;
        const QString copy = text.toString();
        m_texts.insert(copy);
        return copy;
    }

private:
    QSet<QString> m_texts;
};

// What MetaType::lookup() gives for @p property of a map or hash that holds no such key (its values, count,
// size, items or keys, else invalid): a lookup that has already missed the key need not search for it again.
QVariant mapAttributeLookup(const QVariantMap &map, const QString &property);
QVariant mapAttributeLookup(const QVariantHash &hash, const QString &property);

// Writes the decimal digits of @p value, with a minus sign when negative (what QString::number gives in base
// 10), so that they end just before @p end; returns where they start. 20 digits and a sign fit in 21 places.
template<typename Integer>
char16_t *writeDecimal(Integer value, char16_t *end)
{
    char16_t *p = end;
    // Digits of the magnitude as unsigned, so that the most negative value needs no special case.
    using Unsigned = std::make_unsigned_t<Integer>;
    bool negative = false;
    if constexpr (std::is_signed_v<Integer>)
        negative = value < 0;
    Unsigned magnitude = negative ? Unsigned(0) - Unsigned(value) : Unsigned(value);
    do {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative)
        *--p = u'-';
    return p;
}

// The types that templateValue() converts: the JSON types, the null that QJsonValue::toVariant() gives, and the
// objects and arrays of an indexed JSON text.
inline bool changesAsTemplateValue(int typeId)
{
    static_assert(QMetaType::QJsonValue + 1 == QMetaType::QJsonObject && QMetaType::QJsonObject + 1 == QMetaType::QJsonArray
                  && QMetaType::QJsonArray + 1 == QMetaType::QJsonDocument && QMetaType::QJsonDocument < QMetaType::Nullptr);
    // The numbers, texts and containers that most values are have lower ids: one test answers for them.
    if (typeId < QMetaType::QJsonValue)
        return false;
    return typeId <= QMetaType::QJsonDocument || typeId == QMetaType::Nullptr || typeId == jsonNodeTypeId;
}

inline const JsonNode &jsonNodeOf(const QVariant &value)
{
    return *static_cast<const JsonNode *>(value.constData());
}

// The value with every object and array of an indexed JSON text in it, at any depth of lists, maps and hashes,
// converted: for code that hands values on to what knows only Qt's own types (scripts).
QVariant withIndexedJsonConverted(const QVariant &value);

// The JSON value a QVariant of a JSON type holds (an undefined one for anything else, and for an empty document).
QJsonValue jsonValueOf(const QVariant &value);

} // namespace Quillet

#endif
