// MetaType::lookup: one attribute step into a QVariant, with direct paths for the common containers and objects.
#include <quillet/metatype.h>
#include <quillet/util.h>

#include "values/customtyperegistry_p.h"
#include "values/objectpolicy_p.h"
#include "values/util_p.h"
#include "values/variant_p.h"

#include <QtCore/QAssociativeIterable>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QMetaProperty>
#include <QtCore/QSequentialIterable>
#include <QtCore/QVarLengthArray>

namespace Quillet
{

namespace
{

// Makes QMetaType::fromName("MetaEnumVariable") work before anything in the library has run.
void registerMetaEnumVariableName()
{
    qRegisterMetaType<MetaEnumVariable>("MetaEnumVariable");
}
Q_CONSTRUCTOR_FUNCTION(registerMetaEnumVariableName)

bool is(const QString &name, QStringView literal)
{
    return QStringView(name) == literal;
}

// The attribute name as NUL-terminated 8-bit text for the meta-object functions. Pure ASCII names (nearly all)
// read the same in UTF-8 and Latin-1 and are kept on the stack.
class EightBitName
{
public:
    explicit EightBitName(const QString &name)
    {
        const qsizetype n = name.size();
        m_ascii.resize(n + 1);
        const QChar *in = name.constData();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = in[i].unicode();
            if (c == 0)
                m_hasNul = true;
            if (c >= 0x80) {
                m_isAscii = false;
                m_hasNul = name.contains(QChar(u'\0'));
                m_utf8 = name.toUtf8();
                m_latin1 = name.toLatin1();
                return;
            }
            m_ascii[i] = char(c);
        }
        m_ascii[n] = '\0';
    }

    // A meta-object name never holds a NUL, and the C-string functions would cut the name short at one.
    bool hasNul() const { return m_hasNul; }
    const char *utf8() const { return m_isAscii ? m_ascii.constData() : m_utf8.constData(); }
    const char *latin1() const { return m_isAscii ? m_ascii.constData() : m_latin1.constData(); }

private:
    QVarLengthArray<char, 64> m_ascii;
    QByteArray m_utf8;
    QByteArray m_latin1;
    bool m_isAscii = true;
    bool m_hasNul = false;
};

// QString::toInt in base 10, with a short cut for the plain digit strings of list indexes.
int toInt(const QString &text, bool *ok)
{
    const qsizetype n = text.size();
    if (n > 0 && n < 10) {
        int value = 0;
        const QChar *c = text.constData();
        qsizetype i = 0;
        for (; i < n && c[i].unicode() >= u'0' && c[i].unicode() <= u'9'; ++i)
            value = value * 10 + (c[i].unicode() - u'0');
        if (i == n) {
            *ok = true;
            return value;
        }
    }
    return text.toInt(ok);
}

QVariant enumValue(const QMetaEnum &enumerator, const QVariant &value)
{
    return QVariant::fromValue(MetaEnumVariable(enumerator, value.toInt()));
}

// The enumerators in index order: the enumeration itself by its name, else the first with a key of that name
// and a value that is not negative.
bool lookupEnumerators(const QMetaObject *mo, const char *name, QVariant *result)
{
    for (int i = 0, n = mo->enumeratorCount(); i < n; ++i) {
        const QMetaEnum enumerator = mo->enumerator(i);
        if (qstrcmp(enumerator.name(), name) == 0) {
            *result = QVariant::fromValue(MetaEnumVariable(enumerator, -1));
            return true;
        }
        const int value = enumerator.keyToValue(name);
        if (value >= 0) {
            *result = QVariant::fromValue(MetaEnumVariable(enumerator, value));
            return true;
        }
    }
    return false;
}

// The lowest property index with this name. indexOfProperty prefers the most derived class, so when a
// derived class redeclares a property the ancestors are asked as well.
int firstPropertyIndex(const QMetaObject *mo, const char *name)
{
    int index = mo->indexOfProperty(name);
    if (index < 0)
        return -1;
    for (const QMetaObject *m = mo->superClass(); m && m->propertyCount() > 0; m = m->superClass()) {
        const int earlier = m->indexOfProperty(name);
        if (earlier < 0)
            break;
        index = earlier;
    }
    return index;
}

QVariant lookupObject(QObject *object, const QString &property)
{
    if (!object)
        return {};
    if (const TemplatePolicy *policy = ObjectPolicyScope::current()) {
        if (!policy->allowsObjectProperty(object->metaObject(), property))
            return {};
    }
    if (is(property, u"objectName"))
        return object->objectName();
    if (is(property, u"children")) {
        const QObjectList &children = object->children();
        if (children.isEmpty())
            return {};
        QVariantList list;
        list.reserve(children.size());
        for (QObject *child : children)
            list.append(QVariant::fromValue(child));
        return list;
    }

    const EightBitName name(property);
    if (name.hasNul())
        return {};
    const QMetaObject *mo = object->metaObject();
    const int index = firstPropertyIndex(mo, name.utf8());
    if (index >= 0) {
        const QMetaProperty metaProperty = mo->property(index);
        if (metaProperty.isEnumType())
            return enumValue(metaProperty.enumerator(), metaProperty.read(object));
        return metaProperty.read(object);
    }
    QVariant result;
    if (lookupEnumerators(mo, name.latin1(), &result))
        return result;
    return object->property(name.utf8());
}

QVariant sequenceSize(qsizetype size)
{
    return QVariant(qlonglong(size));
}

template<typename List>
QVariant lookupList(const List &list, const QString &property)
{
    if (is(property, u"size") || is(property, u"count"))
        return sequenceSize(list.size());
    bool ok = false;
    const int index = toInt(property, &ok);
    if (ok && index >= 0 && index < list.size())
        return QVariant(list.at(index));
    return {};
}

QVariant lookupSequence(const QVariant &object, const QString &property)
{
    // A type that converts to a list only through a registered converter offers no iterable view; Qt would
    // hand out an empty one, so the converted list is looked up instead.
    if (!QMetaType::canConvert(object.metaType(), QMetaType::fromType<QSequentialIterable>()))
        return lookupList(object.toList(), property);
    const QSequentialIterable iterable = object.value<QSequentialIterable>();
    const qsizetype size = iterable.size();
    if (is(property, u"size") || is(property, u"count"))
        return sequenceSize(size);
    bool ok = false;
    const int index = toInt(property, &ok);
    if (ok && index >= 0 && index < size)
        return iterable.at(index);
    return {};
}

template<typename Map>
QVariant mapAttribute(const Map &map, const QString &property)
{
    if (is(property, u"values"))
        return QVariant(QVariantList(map.cbegin(), map.cend()));
    if (is(property, u"count") || is(property, u"size"))
        return QVariant(qlonglong(map.size()));
    if (is(property, u"items")) {
        QVariantList items;
        items.reserve(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            items.append(QVariant(QVariantList{it.key(), it.value()}));
        return items;
    }
    if (is(property, u"keys")) {
        QVariantList keys;
        keys.reserve(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            keys.append(it.key());
        return keys;
    }
    return {};
}

template<typename Map>
QVariant lookupMap(const Map &map, const QString &property)
{
    const auto found = map.constFind(property);
    if (found != map.cend())
        return found.value();
    return mapAttribute(map, property);
}

QVariant lookupAssociative(const QVariant &object, const QString &property)
{
    // As for sequences: without an iterable view, Qt's empty one would even claim to find every key.
    if (!QMetaType::canConvert(object.metaType(), QMetaType::fromType<QAssociativeIterable>()))
        return lookupMap(object.toHash(), property);
    const QAssociativeIterable iterable = object.value<QAssociativeIterable>();
    const auto found = iterable.find(QVariant(property));
    if (found != iterable.end())
        return found.value();
    if (is(property, u"values")) {
        QVariantList values;
        for (auto it = iterable.begin(); it != iterable.end(); ++it)
            values.append(it.value());
        return values;
    }
    if (is(property, u"count") || is(property, u"size"))
        return QVariant(qlonglong(iterable.size()));
    if (is(property, u"items")) {
        QVariantList items;
        for (auto it = iterable.begin(); it != iterable.end(); ++it)
            items.append(QVariant(QVariantList{it.key(), it.value()}));
        return items;
    }
    if (is(property, u"keys")) {
        QVariantList keys;
        for (auto it = iterable.begin(); it != iterable.end(); ++it)
            keys.append(it.key());
        return keys;
    }
    return {};
}

// Gadget properties and enumerators; false when neither matches, so that the registry is asked next.
bool lookupGadget(const QVariant &object, const QMetaObject *mo, const QString &property, QVariant *result)
{
    const EightBitName name(property);
    if (name.hasNul())
        return false;
    const int index = mo->indexOfProperty(name.utf8());
    if (index >= 0) {
        const QMetaProperty metaProperty = mo->property(index);
        const QVariant value = metaProperty.readOnGadget(object.constData());
        *result = metaProperty.isEnumType() ? enumValue(metaProperty.enumerator(), value) : value;
        return true;
    }
    return lookupEnumerators(mo, name.latin1(), result);
}

} // namespace

namespace
{

// One step, for every type but the JSON ones.
QVariant lookupStep(const QVariant &object, const QString &property)
{
    const QMetaType type = object.metaType();
    const int id = type.id();

    // The common types first, with the results the general conversion tests below would give them.
    switch (id) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::QVariantHash:
        return lookupMap(*static_cast<const QVariantHash *>(object.constData()), property);
    case QMetaType::QVariantMap:
        return lookupMap(*static_cast<const QVariantMap *>(object.constData()), property);
    case QMetaType::QVariantList:
        return lookupList(*static_cast<const QVariantList *>(object.constData()), property);
    case QMetaType::QStringList:
        return lookupList(*static_cast<const QStringList *>(object.constData()), property);
    default:
        break;
    }
    const CustomTypeRegistry *registry = CustomTypeRegistry::instance();
    if (id == registry->safeStringTypeId || id == registry->metaEnumVariableTypeId)
        return registry->lookup(object, property);
    // Qt requires QObject to be the first base class, so the stored pointer is a QObject pointer.
    if (type.flags() & QMetaType::PointerToQObject)
        return lookupObject(*static_cast<QObject *const *>(object.constData()), property);

    if (QMetaType::canConvert(type, QMetaType::fromType<QObject *>()))
        return lookupObject(object.value<QObject *>(), property);
    if (QMetaType::canConvert(type, QMetaType::fromType<QVariantList>()))
        return lookupSequence(object, property);
    if (!QMetaType::canConvert(type, QMetaType::fromType<QVariantHash>())) {
        const QMetaObject *mo = type.metaObject();
        if (mo && (type.flags() & QMetaType::IsGadget)) {
            QVariant result;
            if (lookupGadget(object, mo, property, &result))
                return result;
        }
        return registry->lookup(object, property);
    }
    return lookupAssociative(object, property);
}

// A step into a JSON value, as into the map or list it stands for. A key or an index found is converted alone,
// so that looking one member up in a large object does not convert all of it; anything else (the attribute names,
// a key that is missing) is looked up in the converted value.
QVariant lookupJson(const QVariant &object, const QString &property)
{
    if (typeIdOf(object) == jsonNodeTypeId) {
        // Read from the text; only the attributes that list the entries need the converted container.
        const JsonNode &node = jsonNodeOf(object);
        QVariant found;
        if (node.isObject()) {
            if (node.member(property, &found))
                return templateValue(found);
        } else {
            bool ok = false;
            const int index = toInt(property, &ok);
            if (ok && node.item(index, &found))
                return templateValue(found);
        }
        if (is(property, u"size") || is(property, u"count"))
            return sequenceSize(node.size());
        return lookupStep(templateValue(object), property);
    }
    const QJsonValue json = jsonValueOf(object);
    if (json.isObject()) {
        const QJsonObject members = json.toObject();
        const auto found = members.constFind(property);
        if (found != members.constEnd())
            return templateValue(QVariant(found.value()));
    } else if (json.isArray()) {
        const QJsonArray items = json.toArray();
        bool ok = false;
        const int index = toInt(property, &ok);
        if (ok && index >= 0 && index < items.size())
            return templateValue(QVariant(items.at(index)));
    }
    return lookupStep(templateValue(object), property);
}

} // namespace

QVariant mapAttributeLookup(const QVariantMap &map, const QString &property)
{
    return mapAttribute(map, property);
}

QVariant mapAttributeLookup(const QVariantHash &hash, const QString &property)
{
    return mapAttribute(hash, property);
}

QVariant MetaType::lookup(const QVariant &object, const QString &property)
{
    // JSON values, in and out, as the maps, lists and scalars they stand for.
    if (changesAsTemplateValue(typeIdOf(object)))
        return lookupJson(object, property);
    QVariant result = lookupStep(object, property);
    if (changesAsTemplateValue(typeIdOf(result)))
        return templateValue(result);
    return result;
}

void MetaType::registerLookUpOperator(int id, LookupOperator op)
{
    CustomTypeRegistry::instance()->registerLookupOperator(id, op);
}

bool MetaType::lookupAlreadyRegistered(int id)
{
    return CustomTypeRegistry::instance()->lookupAlreadyRegistered(id);
}

void MetaType::internalLock()
{
    CustomTypeRegistry::instance()->mutex.lock();
}

void MetaType::internalUnlock()
{
    CustomTypeRegistry::instance()->mutex.unlock();
}

} // namespace Quillet
