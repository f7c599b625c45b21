// The value rules: printing values as SafeStrings, safety marks, truth, equality, literals and file sizes.
#include <quillet/util.h>

#include <quillet/metatype.h>

#include "values/util_p.h"
#include "values/variant_p.h"

#include <QtCore/QAssociativeIterable>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QLatin1StringView>
#include <QtCore/QSequentialIterable>

#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;

namespace Quillet
{

namespace
{

// The variant must already be known to hold a SafeString, since the cast checks nothing; callers
// compare typeIdOf() with safeStringTypeId() first. The reference points into the variant's own
// storage, so it must not outlive that variant.
const QString &textOf(const QVariant &v)
{
    return static_cast<const SafeString *>(v.constData())->string();
}

// Same precondition and lifetime as textOf(), for a variant whose type id is QMetaType::QString.
const QString &qstringOf(const QVariant &v)
{
    return *static_cast<const QString *>(v.constData());
}

const MetaEnumVariable &enumOf(const QVariant &v)
{
    return *static_cast<const MetaEnumVariable *>(v.constData());
}

// The decimal digits of @p value, with a minus sign when negative: what QString::number gives in base 10.
template<typename Integer>
QString decimal(Integer value)
{
    // A 64-bit value needs at most 21 places, so 24 leave room to spare. The digits are written
    // from the back: -42 fills the last three places, and the length is the distance from start to
    // end.
    char16_t buffer[24];
    char16_t *end = buffer + std::size(buffer);
    const char16_t *start = writeDecimal(value, end);
    return QString(reinterpret_cast<const QChar *>(start), end - start);
}

// Declared ahead because objects, arrays and single values convert one another recursively.
QVariant fromJson(const QJsonValue &value, TextPool &keys);

// Converts the object at full depth. The one pool goes down through every level, so a key that
// recurs in nested objects or in the records of an array shares a single string.
QVariantMap fromJsonObject(const QJsonObject &object, TextPool &keys)
{
    QVariantMap map;
    // The object's keys come sorted, so each entry goes at the end.
    for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it)
        map.insert(map.cend(), keys.shared(it.key()), fromJson(it.value(), keys));
    return map;
}

QVariantList fromJsonArray(const QJsonArray &array, TextPool &keys)
{
    QVariantList list;
    // The result has exactly one entry for each array item, nulls included, so positions stay the
    // same and one allocation is enough.
    list.reserve(array.size());
    for (const QJsonValue &item : array)
        list.append(fromJson(item, keys));
    return list;
}

// Turns a QJsonValue into plain Qt data, with maps, lists, QString, bool, int, qlonglong or double
// inside. Null and undefined become an invalid QVariant.
QVariant fromJson(const QJsonValue &value, TextPool &keys)
{
    switch (value.type()) {
    case QJsonValue::Object:
        return fromJsonObject(value.toObject(), keys);
    case QJsonValue::Array:
        return fromJsonArray(value.toArray(), keys);
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // Integral numbers are held as 64-bit integers; the ones that fit are ints, as templates count.
        const QVariant number = value.toVariant();
        // 2147483647 comes out as an int, while 2147483648 stays a qlonglong. The narrowing
        // matters because equals() and other code test for QMetaType::Int by type id.
        if (number.typeId() == QMetaType::LongLong) {
            const qlonglong n = number.toLongLong();
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                return int(n);
            return n;
        }
        // Reached for numbers that toVariant() did not give as a 64-bit integer, such as 2.5.
        return value.toDouble();
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QVariant();
}

bool isTextType(int typeId)
{
    return typeId == QMetaType::QString || typeId == QMetaType::QByteArray || typeId == safeStringTypeId();
}

} // namespace

// An empty document is neither an object nor an array and so gives Undefined, just as a type that
// is not JSON does. fromJson() turns that into an invalid QVariant.
QJsonValue jsonValueOf(const QVariant &value)
{
    switch (typeIdOf(value)) {
    case QMetaType::QJsonValue:
        return *static_cast<const QJsonValue *>(value.constData());
    case QMetaType::QJsonObject:
        return *static_cast<const QJsonObject *>(value.constData());
    case QMetaType::QJsonArray:
        return *static_cast<const QJsonArray *>(value.constData());
    case QMetaType::QJsonDocument: {
        const auto &document = *static_cast<const QJsonDocument *>(value.constData());
        if (document.isObject())
            return document.object();
        if (document.isArray())
            return document.array();
        return QJsonValue(QJsonValue::Undefined);
    }
    default:
        return QJsonValue(QJsonValue::Undefined);
    }
}

// The step that lets the other functions here ignore JSON types: they test
// changesAsTemplateValue(), call this and go on with the result. Values of other types come back
// as they are. A nullptr variant matches no case in jsonValueOf(), so it becomes an invalid
// QVariant.
QVariant templateValue(const QVariant &value)
{
    const int id = typeIdOf(value);
    if (!changesAsTemplateValue(id))
        return value;
    // Indexed nodes must be taken out before jsonValueOf(), which does not know their type and
    // would make them undefined. They are converted one level deep, whereas the Qt JSON types
    // below are converted whole.
    if (id == jsonNodeTypeId)
        return jsonNodeOf(value).shallowValue();
    // The pool lives for this one conversion, so keys are shared within a value but not between
    // separate calls.
    TextPool keys;
    return fromJson(jsonValueOf(value), keys);
}

namespace
{

// Declared ahead because convertEntries() and this function call each other to reach nested
// containers.
bool convertIndexedJson(const QVariant &value, QVariant *converted);

// The entries of a list, map or hash with the indexed JSON in them converted; false when there is none.
template<typename Container>
bool convertEntries(const QVariant &value, QVariant *converted)
{
    const auto &entries = *static_cast<const Container *>(value.constData());
    // Stays empty until an entry really changes, so a container without indexed JSON costs a walk
    // but no copy.
    Container result;
    bool changed = false;
    qsizetype i = 0;
    for (auto it = entries.cbegin(), end = entries.cend(); it != end; ++it, ++i) {
        QVariant entry;
        if (!convertIndexedJson(*it, &entry))
            continue;
        if (!changed) {
            // From here on result is a full copy that shares data with entries until its first
            // write detaches it. The loop goes on reading entries, which is not modified, so its
            // iterators stay valid. In a list of three where just the last is indexed, the copy is
            // made at i = 2 and result[2] is replaced.
            result = entries;
            changed = true;
        }
        // Lists are addressed by position and maps and hashes by key, and the wrong form would not
        // compile for the other container, hence the compile-time choice.
        if constexpr (std::is_same_v<Container, QVariantList>)
            result[i] = std::move(entry);
        else
            result[it.key()] = std::move(entry);
    }
    // The output is written only on a change, so a caller must look at the return value before
    // using it.
    if (changed)
        *converted = QVariant(std::move(result));
    return changed;
}

// Returns true and fills converted when the value is an indexed node or holds one at any depth of
// lists, maps and hashes; otherwise returns false and leaves converted alone.
bool convertIndexedJson(const QVariant &value, QVariant *converted)
{
    switch (typeIdOf(value)) {
    case QMetaType::QVariantList:
        return convertEntries<QVariantList>(value, converted);
    case QMetaType::QVariantMap:
        return convertEntries<QVariantMap>(value, converted);
    case QMetaType::QVariantHash:
        return convertEntries<QVariantHash>(value, converted);
    default:
        break;
    }
    if (typeIdOf(value) != jsonNodeTypeId)
        return false;
    // The shallow value may itself contain indexed nodes, so it goes through the same function
    // again. When nothing inside it needs converting, converted is still unset and the shallow
    // value is the final answer.
    const QVariant shallow = jsonNodeOf(value).shallowValue();
    if (!convertIndexedJson(shallow, converted))
        *converted = shallow;
    return true;
}

} // namespace

QVariant withIndexedJsonConverted(const QVariant &value)
{
    QVariant converted;
    return convertIndexedJson(value, &converted) ? converted : value;
}

// Returns the number of entries, or -1 for what is not a container, so 0 means an empty container
// and callers must test for size >= 0. The common types are read in place first; the generic
// conversions come last because they cost more.
qsizetype containerSize(const QVariant &value)
{
    const int id = typeIdOf(value);
    switch (id) {
    case QMetaType::UnknownType:
        return -1;
    case QMetaType::QVariantList:
        return static_cast<const QVariantList *>(value.constData())->size();
    case QMetaType::QVariantHash:
        return static_cast<const QVariantHash *>(value.constData())->size();
    case QMetaType::QVariantMap:
        return static_cast<const QVariantMap *>(value.constData())->size();
    case QMetaType::QStringList:
        return static_cast<const QStringList *>(value.constData())->size();
    default:
        break;
    }
    // Text is refused before the generic conversions below are tried, so a string is not counted
    // as a sequence.
    if (isTextType(id))
        return -1;
    if (id == jsonNodeTypeId)
        return jsonNodeOf(value).size();
    // A JSON array or object is counted after conversion. A JSON number, text or null turns into a
    // plain value, for which the second call gives -1.
    if (changesAsTemplateValue(id))
        return containerSize(templateValue(value));
    const QMetaType type = value.metaType();
    if (QMetaType::canConvert(type, QMetaType::fromType<QSequentialIterable>()))
        return value.value<QSequentialIterable>().size();
    if (QMetaType::canConvert(type, QMetaType::fromType<QAssociativeIterable>()))
        return value.value<QAssociativeIterable>().size();
    // Last resort for types that convert to a list but offer no view: the whole list is built just
    // to be counted.
    QVariantList items;
    if (sequenceItems(value, &items))
        return items.size();
    return -1;
}

// Fills items and returns true when the value is a sequence. Items holding Qt's JSON types come
// out converted on the list and iterable paths. Maps, text and invalid values are refused.
bool sequenceItems(const QVariant &value, QVariantList *items)
{
    const int id = typeIdOf(value);
    if (id == QMetaType::QVariantList) {
        // Shared as it is unless an item needs converting. The objects and arrays of an indexed text stay as
        // they are: they are read where they are used, and a long list of them is not converted item by item.
        const auto &list = *static_cast<const QVariantList *>(value.constData());
        *items = list;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const int itemId = typeIdOf(list.at(i));
            // The first write detaches items from the shared list, while reading goes on from the
            // original, so the replacement cannot disturb the loop.
            if (changesAsTemplateValue(itemId) && itemId != jsonNodeTypeId)
                (*items)[i] = templateValue(list.at(i));
        }
        return true;
    }
    if (id == QMetaType::UnknownType || isTextType(id))
        return false;
    if (id == jsonNodeTypeId)
        return jsonNodeOf(value).items(items);
    if (changesAsTemplateValue(id)) {
        const QVariant converted = templateValue(value);
        // A JSON object becomes a map and a JSON number a plain number; of the JSON values that
        // reach this point, just arrays count as sequences.
        if (typeIdOf(converted) != QMetaType::QVariantList)
            return false;
        *items = *static_cast<const QVariantList *>(converted.constData());
        return true;
    }
    const QMetaType type = value.metaType();
    if (QMetaType::canConvert(type, QMetaType::fromType<QSequentialIterable>())) {
        const QSequentialIterable iterable = value.value<QSequentialIterable>();
        QVariantList list;
        for (auto it = iterable.begin(), end = iterable.end(); it != end; ++it)
            list.append(templateValue(*it));
        *items = std::move(list);
        return true;
    }
    // A type with a converter to a list but no view to iterate (Qt's CBOR arrays, an application's own): its
    // converted form. A type that also converts to a hash is a value that holds either (QCborValue), not a
    // sequence itself.
    if (QMetaType::canConvert(type, QMetaType::fromType<QVariantList>())
        && !QMetaType::canConvert(type, QMetaType::fromType<QVariantHash>())) {
        *items = value.toList();
        return true;
    }
    return false;
}

// Drops the first and last characters without checking that they are quotes, so the caller must
// pass a complete literal. Input shorter than two characters gives a null string, and a bare pair
// of quotes an empty one.
QString unescapeStringLiteral(const QString &input)
{
    if (input.size() < 2)
        return {};
    QString result = input.mid(1, input.size() - 2);
    result.replace(u"\\'"_s, u"'"_s);
    result.replace(u"\\\""_s, u"\""_s);
    // Backslash pairs must be halved last. Two backslashes and a quote correctly become one
    // backslash and a quote; halving first would leave a backslash before the quote, and the quote
    // replacement would then swallow it.
    result.replace(u"\\\\"_s, u"\\"_s);
    return result;
}

// Decides truth by type, from the cheapest test to the dearest. Text is true when not empty, so
// the text "0" is true while the number 0 is not.
bool variantIsTrue(const QVariant &variant)
{
    switch (typeIdOf(variant)) {
    case QMetaType::UnknownType:
        return false;
    case QMetaType::Bool:
        return variant.value<bool>();
    // Signed integers and floating point numbers are true only above zero, so -1 and -0.5 are
    // false, and so is NaN, which fails the comparison.
    case QMetaType::Int:
        return variant.value<int>() > 0;
    case QMetaType::UInt:
        return variant.value<uint>() != 0;
    case QMetaType::LongLong:
        return variant.value<qlonglong>() > 0;
    case QMetaType::ULongLong:
        return variant.value<qulonglong>() != 0;
    case QMetaType::Double:
        return variant.value<double>() > 0.0;
    case QMetaType::Float:
        return variant.value<float>() > 0.0f;
    case QMetaType::Char:
        return variant.value<char>() != 0;
    case QMetaType::QVariantList:
        return !static_cast<const QVariantList *>(variant.constData())->isEmpty();
    case QMetaType::QVariantHash:
        return !static_cast<const QVariantHash *>(variant.constData())->isEmpty();
    default:
        break;
    }
    // Text, the common case, without the copy that getSafeString() below would make.
    const int id = typeIdOf(variant);
    if (id == safeStringTypeId())
        return !textOf(variant).isEmpty();
    if (id == QMetaType::QString)
        return !qstringOf(variant).isEmpty();
    // Pointers to QObject subclasses count as objects too, not as values without a text.
    if (variant.metaType().flags() & QMetaType::PointerToQObject) {
        // The variant stores the pointer itself, so constData() points to a pointer. A null
        // pointer is false.
        const QObject *object = *static_cast<QObject *const *>(variant.constData());
        if (!object)
            return false;
        // An object may decide its own truth through this property, declared or dynamic. Without
        // it, property() returns an invalid variant and the object counts as true.
        const QVariant truth = object->property("__true__");
        return truth.isValid() ? truth.toBool() : true;
    }
    // Asks the node for its size directly, which avoids building a map or list just to test
    // whether it is empty.
    if (id == jsonNodeTypeId)
        return jsonNodeOf(variant).size() > 0;
    if (changesAsTemplateValue(id))
        return variantIsTrue(templateValue(variant));
    // Every container is true when it holds something, whatever its type.
    const qsizetype size = containerSize(variant);
    if (size >= 0)
        return size > 0;
    // What remains is judged by its text. A type with no conversion to QString gives an empty text
    // and is therefore false.
    return !getSafeString(variant).string().isEmpty();
}

// A SafeString comes back with its marks intact; text made from any other type is NotSafe, so it
// still has to be escaped or marked by someone who knows better.
SafeString getSafeString(const QVariant &input)
{
    const int id = typeIdOf(input);
    if (id == safeStringTypeId())
        return *static_cast<const SafeString *>(input.constData());
    if (id == QMetaType::QString)
        return SafeString(qstringOf(input), SafeString::NotSafe);
    // Integers are the most common values after text; Qt's conversion gives their plain decimal digits too.
    switch (id) {
    case QMetaType::Int:
        return SafeString(decimal(*static_cast<const int *>(input.constData())), SafeString::NotSafe);
    case QMetaType::LongLong:
        return SafeString(decimal(*static_cast<const qlonglong *>(input.constData())), SafeString::NotSafe);
    case QMetaType::UInt:
        return SafeString(decimal(*static_cast<const uint *>(input.constData())), SafeString::NotSafe);
    case QMetaType::ULongLong:
        return SafeString(decimal(*static_cast<const qulonglong *>(input.constData())), SafeString::NotSafe);
    default:
        break;
    }
    if (changesAsTemplateValue(id))
        return getSafeString(templateValue(input));
    QString text;
    // A failed conversion, as for an invalid variant or a map, yields an empty text and no error.
    if (!QMetaType::convert(input.metaType(), input.constData(), QMetaType::fromType<QString>(), &text))
        text.clear();
    return SafeString(text, SafeString::NotSafe);
}

// Works on a copy, so the caller's string keeps its marks. The text itself is not changed or
// checked.
SafeString markSafe(const SafeString &input)
{
    SafeString result = input;
    result.setSafety(SafeString::Safe);
    return result;
}

// Sets a mark and leaves the text alone; no escaping happens here. Text that is safe or already
// marked is returned unchanged, so calling this twice has the same effect as once.
SafeString markForEscaping(const SafeString &input)
{
    SafeString result = input;
    if (!result.isSafe() && !result.needsEscape())
        result.setNeedsEscape(true);
    return result;
}

// Tests the type and not the safety mark: a SafeString marked NotSafe and a plain QString both
// pass.
bool isSafeString(const QVariant &input)
{
    const int id = typeIdOf(input);
    return id == QMetaType::QString || id == safeStringTypeId();
}

bool supportedOutputType(const QVariant &input)
{
    // Built once on first use, because the id of SafeString comes from a function call and not
    // from a Qt constant.
    static const std::array<int, 9> types = {
        safeStringTypeId(), QMetaType::QString, QMetaType::Bool,  QMetaType::Int,      QMetaType::Double,
        QMetaType::Float,   QMetaType::QDate,   QMetaType::QTime, QMetaType::QDateTime,
    };
    const int id = typeIdOf(input);
    for (int type : types) {
        if (type == id)
            return true;
    }
    return false;
}

// The tests run in a fixed order: ints, JSON, text, enumerations, containers, then QVariant's own
// comparison for the rest. Text is compared without regard to safety marks.
bool equals(const QVariant &lhs, const QVariant &rhs)
{
    const int left = typeIdOf(lhs);
    const int right = typeIdOf(rhs);
    // Two ints, what templates compare most, read directly: what QVariant's == gives for them.
    if (left == QMetaType::Int && right == QMetaType::Int)
        return *static_cast<const int *>(lhs.constData()) == *static_cast<const int *>(rhs.constData());
    // Converting both sides is harmless, since templateValue() returns other types as they are. A
    // JSON 3 thus equals the int 3, and a JSON null equals an invalid variant.
    if (changesAsTemplateValue(left) || changesAsTemplateValue(right))
        return equals(templateValue(lhs), templateValue(rhs));
    const int safeString = safeStringTypeId();
    const int metaEnum = metaEnumVariableTypeId();

    if (left == safeString) {
        if (right == safeString)
            return textOf(lhs) == textOf(rhs);
        if (right == QMetaType::QString)
            return textOf(lhs) == qstringOf(rhs);
        // A SafeString equals nothing but text: the SafeString "5" is not equal to the int 5.
        return false;
    }
    if (left == QMetaType::QString && right == safeString)
        return qstringOf(lhs) == textOf(rhs);
    // An enumeration value equals another by MetaEnumVariable's own comparison, or an int with the
    // same number. The mirrored case follows below, so the order of operands makes no difference.
    if (right == metaEnum) {
        if (left == metaEnum)
            return enumOf(lhs) == enumOf(rhs);
        if (left == QMetaType::Int)
            return lhs.value<int>() == enumOf(rhs).value;
        return false;
    }
    if (left == metaEnum)
        return right == QMetaType::Int && enumOf(lhs).value == rhs.value<int>();
    // Indexed JSON is converted one level at a time, so a list or map from it may hold indexed entries: they
    // compare as the data they stand for, as the same data converted whole does.
    const auto isContainer = [](int id) {
        return id == QMetaType::QVariantList || id == QMetaType::QVariantMap || id == QMetaType::QVariantHash;
    };
    if (isContainer(left) || isContainer(right)) {
        QVariant convertedLeft;
        QVariant convertedRight;
        // Both calls are made before the test because either side may need converting. A side that
        // did not change leaves its output invalid, so the original is compared in its place.
        const bool leftChanged = convertIndexedJson(lhs, &convertedLeft);
        const bool rightChanged = convertIndexedJson(rhs, &convertedRight);
        if (leftChanged || rightChanged)
            return (leftChanged ? convertedLeft : lhs) == (rightChanged ? convertedRight : rhs);
    }
    return lhs == rhs;
}

// Returns the scaled size with its unit, keeping the sign. The multiplier is applied first, so 2
// with a multiplier of 1024 is sized as 2048 bytes.
QPair<qreal, QString> calcFileSize(qreal size, int unitSystem, qreal multiplier)
{
    static const std::array<QString, 9> decimalUnits = {
        u"bytes"_s, u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s, u"PB"_s, u"EB"_s, u"ZB"_s, u"YB"_s,
    };
    static const std::array<QString, 9> binaryUnits = {
        u"bytes"_s, u"KiB"_s, u"MiB"_s, u"GiB"_s, u"TiB"_s, u"PiB"_s, u"EiB"_s, u"ZiB"_s, u"YiB"_s,
    };
    // Literal powers are the nearest doubles; computed ones could drift by an ulp.
    static constexpr std::array<double, 10> decimalPowers = {1.0,  1e3,  1e6,  1e9,  1e12,
                                                             1e15, 1e18, 1e21, 1e24, 1e27};
    static constexpr std::array<double, 10> binaryPowers = {
        1.0, 0x1p10, 0x1p20, 0x1p30, 0x1p40, 0x1p50, 0x1p60, 0x1p70, 0x1p80, 0x1p90,
    };

    if (unitSystem != 2 && unitSystem != 10) {
        qWarning("Unrecognized file size unit system. Falling back to decimal unit system.");
        unitSystem = 10;
    }
    const qreal bytes = size * multiplier;
    if (bytes == 0.0)
        return {0.0, u"bytes"_s};
    // The singular is used for exactly one byte in either direction; 1.5 stays in the plural.
    if (bytes == 1.0 || bytes == -1.0)
        return {bytes, u"byte"_s};

    // Units and powers are picked by the same test and share one index: entry 2 is MB with 1e6, or
    // MiB with 2 to the 20th.
    const auto &powers = unitSystem == 10 ? decimalPowers : binaryPowers;
    const auto &units = unitSystem == 10 ? decimalUnits : binaryUnits;
    const qreal absolute = std::fabs(bytes);
    // The largest unit is the default, kept when the loop finds no upper bound, so sizes from 1e24
    // up stay in YB and their number simply grows.
    std::size_t unit = 8;
    if (absolute < powers[1]) {
        unit = 0;
    } else {
        // Finds the first unit whose next power is above the size. In decimal, 1500 is below 1e6
        // and stops at k = 1, giving 1.5 KB. A size of exactly 1000 is already 1 KB, while 999
        // stays in bytes.
        for (std::size_t k = 1; k <= 7; ++k) {
            if (absolute < powers[k + 1]) {
                unit = k;
                break;
            }
        }
    }
    const qreal scaled = absolute / powers[unit];
    return {bytes < 0 ? -scaled : scaled, units[unit]};
}

// Prints nested lists in brackets with texts quoted, so a list of 1, the text a and a list holding
// 2 gives [1, u'a', [2]]. Nested lists go through this same function, which converts their JSON
// items in turn.
SafeString toString(const QVariantList &list)
{
    QString result = u"["_s;
    bool first = true;
    for (const QVariant &listed : list) {
        // A JSON item prints as the value it stands for.
        const QVariant item = templateValue(listed);
        if (!first)
            result += u", ";
        first = false;
        switch (item.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            result += item.toString();
            break;
        case QMetaType::QVariantList:
            result += toString(*static_cast<const QVariantList *>(item.constData())).string();
            break;
        default:
            if (isSafeString(item)) {
                result += u"u'";
                result += item.typeId() == QMetaType::QString ? qstringOf(item) : textOf(item);
                result += u'\'';
            } else {
                // Other sequence types, such as a QStringList, are turned into a list and printed
                // in the same nested form.
                QVariantList items;
                if (sequenceItems(item, &items))
                    result += toString(items).string();
            }
            break;
        }
    }
    result += u']';
    // The result is NotSafe even when the texts in the list were marked safe, because their marks
    // are lost once they are joined.
    return SafeString(result, SafeString::NotSafe);
}

} // namespace Quillet
