// Value rules shared by the whole library: printing, safety marks, truth, equality, literals and file sizes.
#ifndef QUILLET_UTIL_H
#define QUILLET_UTIL_H

#include <quillet/quillet_export.h>
#include <quillet/safestring.h>

#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace Quillet
{

/// The value as templates see it. A QJsonValue, QJsonObject, QJsonArray or QJsonDocument becomes the QVariantMap,
/// QVariantList or scalar it stands for, all the way down: objects keep their (sorted) key order, integral
/// numbers become int (qlonglong outside the int range), other numbers double, and a JSON null or undefined
/// value an invalid QVariant, as does the null (std::nullptr_t) that QJsonDocument::toVariant() gives for one.
/// Every other value is returned as it is. The library applies it to context
/// values, lookup results and filter results, so tags and filters never meet a JSON type.
/// An object or array of a text read by indexJsonObject() becomes its map or list one level at a time: the
/// objects and arrays in it stay as they are, and every value function treats them as what they stand for.
QUILLET_EXPORT QVariant templateValue(const QVariant &value);

/// The members of the JSON object @p text for a context, with its objects and arrays left in the text beside a
/// small index of them and read where a template uses them: a large context then takes about twice its text
/// instead of about fifteen times as converted maps and lists, for more time per lookup. The values are those
/// that templateValue() gives for the same text read by QJsonDocument. False, with @p values untouched, for a
/// text that this reader leaves to QJsonDocument: anything but a well-formed object, duplicate keys, half a
/// surrogate pair, control characters in strings, nesting deeper than 1024, a byte order mark, numbers out of
/// range, or 4 GB of text or more.
QUILLET_EXPORT bool indexJsonObject(const QByteArray &text, QVariantHash *values);

/// The number of items of a sequence or of entries of a mapping, for every container type templates walk:
/// QVariantList, QVariantHash, QVariantMap, QStringList, the JSON arrays and objects, and any type Qt iterates
/// as a sequence or a mapping (QList<int>, QMap<QString, int>, …). -1 for text (which Qt would also iterate, as
/// characters) and for every other value.
QUILLET_EXPORT qsizetype containerSize(const QVariant &value);

/// The items of a sequence of any of those types as a QVariantList, each as templates see it (templateValue());
/// false, with @p items untouched, for text, mappings and every other value.
QUILLET_EXPORT bool sequenceItems(const QVariant &value, QVariantList *items);

/// The text of a quoted literal without its quotes; \', \" and \\ are unescaped, nothing else.
QUILLET_EXPORT QString unescapeStringLiteral(const QString &input);

/// Template truth of a value: empty containers of any type (lists, maps, string lists, JSON arrays and objects,
/// registered sequential and associative types), zero and negative numbers, empty text and null objects are
/// false.
QUILLET_EXPORT bool variantIsTrue(const QVariant &variant);

/// The value as a SafeString: a SafeString keeps its marks, anything else is its QString form, not safe.
QUILLET_EXPORT SafeString getSafeString(const QVariant &input);

/// A copy of @p input marked safe.
QUILLET_EXPORT SafeString markSafe(const SafeString &input);

/// A copy of @p input that the output stream will escape, unless it is marked safe.
QUILLET_EXPORT SafeString markForEscaping(const SafeString &input);

/// True when the value holds a QString or a SafeString.
QUILLET_EXPORT bool isSafeString(const QVariant &input);

/// True when the value is of a type the library prints directly.
QUILLET_EXPORT bool supportedOutputType(const QVariant &input);

/// Template equality: strings by text whatever their marks, enumeration values against ints.
QUILLET_EXPORT bool equals(const QVariant &lhs, const QVariant &rhs);

/// @p size × @p multiplier bytes scaled to the largest fitting unit of the binary (2) or decimal (10)
/// @p unitSystem, with the unit's name. The number is not rounded.
QUILLET_EXPORT QPair<qreal, QString> calcFileSize(qreal size, int unitSystem = 10, qreal multiplier = 1.0);

/// The printed form of a list, such as [1, u'a', [2.5]]; not safe. Items that are sequences of another type
/// (a QStringList, a QList<int>, a JSON array) print as lists too.
QUILLET_EXPORT SafeString toString(const QVariantList &list);

} // namespace Quillet

#endif
