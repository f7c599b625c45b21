// A JSON text kept as it is, with a small index of its objects and arrays, whose values are read when asked.
#ifndef QUILLET_JSONINDEX_P_H
#define QUILLET_JSONINDEX_P_H

#include <QtCore/QByteArray>
#include <QtCore/QSharedData>
#include <QtCore/QVariant>

#include <vector>

namespace Quillet
{

class JsonIndex;

// One object or array of an indexed JSON text. Templates see it as the QVariantMap or QVariantList it stands
// for (templateValue() gives that, one level deep: the objects and arrays inside stay JsonNodes), so a large
// context is never converted as a whole.
class JsonNode
{
public:
    // Out of line: the index is known only where it is read.
    JsonNode();
    JsonNode(const QExplicitlySharedDataPointer<const JsonIndex> &index, quint32 container);
    JsonNode(const JsonNode &other);
    JsonNode(JsonNode &&other) noexcept;
    JsonNode &operator=(const JsonNode &other);
    JsonNode &operator=(JsonNode &&other) noexcept;
    ~JsonNode();

    bool isObject() const;
    qsizetype size() const;
    // The QVariantMap or QVariantList, with the scalars as templates see them and the containers as JsonNodes.
    QVariant shallowValue() const;
    // The items of an array as the list above has them; false for an object.
    bool items(QVariantList *items) const;
    // The member of that key, or the item of that index: false when there is none.
    bool member(const QString &key, QVariant *value) const;
    bool item(qsizetype index, QVariant *value) const;

    // Equal when what they stand for is equal, as the maps and lists would compare.
    friend bool operator==(const JsonNode &a, const JsonNode &b);
    friend bool operator!=(const JsonNode &a, const JsonNode &b) { return !(a == b); }

private:
    QExplicitlySharedDataPointer<const JsonIndex> m_index;
    quint32 m_container = 0;
};

extern const int jsonNodeTypeId;

} // namespace Quillet

Q_DECLARE_METATYPE(Quillet::JsonNode)

#endif
