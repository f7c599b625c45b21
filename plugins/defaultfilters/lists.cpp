// List filters: items, joining, lengths, slices, nested lists, sorting, reversing, sums and repeats.
#include "lists.h"

#include "filterhelpers.h"
#include "jsonfilters.h"

#include <quillet/metatype.h>

#include <QtCore/QDateTime>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVarLengthArray>
#include <QtCore/QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace Quillet;
using namespace Quillet::FilterHelpers;

namespace
{

// Nested lists deeper than this print as empty items: the recursion below is
// bounded whatever the application hands over.
constexpr int MaxListDepth = 100;

// The text an item prints as: a nested sequence in its bracketed form.
SafeString itemText(const QVariant &item)
{
    QVariantList nested;
    if (sequenceItems(item, &nested))
        return toString(nested);
    return getSafeString(item);
}

// The length of a value: items of a container, code points of a text; -1 otherwise.
qsizetype lengthOf(const QVariant &input)
{
    const qsizetype size = containerSize(input);
    if (size >= 0)
        return size;
    if (isString(input))
        return codePointCount(textOf(input));
    return -1;
}

// One element of a text, a surrogate pair counting as one.
QString codePointAt(const QString &text, qsizetype index)
{
    const qsizetype start = codePointOffset(text, index);
    return text.mid(start, codePointOffset(text.mid(start, 2), 1));
}

QVariant firstOrLast(const QVariant &input, bool last)
{
    QVariantList list;
    if (sequenceItems(input, &list)) {
        if (list.isEmpty())
            return QString();
        return last ? list.last() : list.first();
    }
    if (!isString(input))
        return QString();
    const QString text = textOf(input);
    if (text.isEmpty())
        return text;
    return codePointAt(text, last ? codePointCount(text) - 1 : 0);
}

// Python's slice index rules: negative indexes count from the end, and
// out-of-range bounds are clamped rather than refused.
QList<qsizetype> sliceIndexes(qsizetype length, std::optional<qlonglong> start, std::optional<qlonglong> stop,
                              qlonglong step)
{
    auto clamp = [&](std::optional<qlonglong> bound, qlonglong whenMissing) -> qlonglong {
        if (!bound)
            return whenMissing;
        qlonglong b = *bound;
        if (b < 0) {
            b += length;
            if (b < 0)
                b = step < 0 ? -1 : 0;
        } else if (b >= length) {
            b = step < 0 ? length - 1 : length;
        }
        return b;
    };
    // A step longer than the sequence takes one item at most; bounding it
    // keeps the index arithmetic below from overflowing.
    step = qBound<qlonglong>(-qlonglong(length) - 1, step, qlonglong(length) + 1);
    const qlonglong from = clamp(start, step < 0 ? length - 1 : 0);
    const qlonglong to = clamp(stop, step < 0 ? -1 : length);
    QList<qsizetype> indexes;
    if (step > 0) {
        for (qlonglong i = from; i < to; i += step)
            indexes.append(qsizetype(i));
    } else {
        for (qlonglong i = from; i > to; i += step)
            indexes.append(qsizetype(i));
    }
    return indexes;
}

// "a:b", "a:b:c", ":b", "a:" or a single index meaning ":a".
bool parseSlice(const QVariant &argument, std::optional<qlonglong> *start, std::optional<qlonglong> *stop,
                qlonglong *step)
{
    *step = 1;
    qlonglong single = 0;
    if (!isString(argument)) {
        if (!readInteger(argument, &single))
            return false;
        *stop = single;
        return true;
    }
    const QStringList parts = textOf(argument).split(QLatin1Char(':'));
    if (parts.size() > 3)
        return false;
    if (parts.size() == 1) {
        if (!readInteger(parts.first(), &single))
            return false;
        *stop = single;
        return true;
    }
    std::optional<qlonglong> values[3];
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts.at(i).trimmed();
        if (part.isEmpty())
            continue;
        qlonglong value = 0;
        if (!readInteger(part, &value))
            return false;
        values[i] = value;
    }
    *start = values[0];
    *stop = values[1];
    if (values[2]) {
        if (*values[2] == 0)
            return false;
        *step = *values[2];
    }
    return true;
}

void formatUnorderedList(const Filter *filter, const QVariantList &items, int depth, bool autoescape, QString *out)
{
    const QString indent(depth, QLatin1Char('\t'));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out->append(QLatin1Char('\n'));
        QVariant item = items.at(i);
        QVariantList children;
        if (sequenceItems(item, &children)) {
            // A sub-list with no item before it hangs under an empty item.
            item = QString();
        } else if (i + 1 < items.size() && sequenceItems(items.at(i + 1), &children)) {
            ++i;
        }
        out->append(indent);
        out->append(QLatin1String("<li>"));
        const SafeString text = itemText(item);
        out->append(autoescape ? QString(filter->conditionalEscape(text).string()) : QString(text.string()));
        if (!children.isEmpty() && depth < MaxListDepth) {
            out->append(QLatin1Char('\n'));
            out->append(indent);
            out->append(QLatin1String("<ul>\n"));
            formatUnorderedList(filter, children, depth + 1, autoescape, out);
            out->append(QLatin1Char('\n'));
            out->append(indent);
            out->append(QLatin1String("</ul>\n"));
            out->append(indent);
        }
        out->append(QLatin1String("</li>"));
    }
}

// Sort classes: missing values first, then numbers, then text, then anything else.
int sortRank(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return 0;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        // NaN has no place among numbers; it sorts with the missing values.
        return std::isnan(v.toDouble()) ? 0 : 1;
    default:
        return isString(v) ? 2 : 3;
    }
}

// A strict weak order over any two values, so the sort is well defined for
// mixed lists.
bool sortsBefore(const QVariant &a, const QVariant &b)
{
    const int ra = sortRank(a);
    const int rb = sortRank(b);
    if (ra != rb)
        return ra < rb;
    switch (ra) {
    case 0:
        return false;
    case 1:
        return a.toDouble() < b.toDouble();
    case 2:
        return textOf(a) < textOf(b);
    default:
        break;
    }
    if (a.typeId() != b.typeId())
        return a.typeId() < b.typeId();
    switch (a.typeId()) {
    case QMetaType::QDate:
        return a.toDate() < b.toDate();
    case QMetaType::QTime:
        return a.toTime() < b.toTime();
    case QMetaType::QDateTime:
        return a.toDateTime() < b.toDateTime();
    default:
        return textOf(a) < textOf(b);
    }
}

} // namespace

QVariant FirstFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    return firstOrLast(input, false);
}

QVariant LastFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    return firstOrLast(input, true);
}

QVariant JoinFilter::applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const
{
    QVariantList list;
    if (!sequenceItems(input, &list))
        return input;
    const SafeString given = getSafeString(argument);
    const SafeString separator = autoescape ? conditionalEscape(given) : given;
    // Escaped pieces are trusted; without auto-escaping the result is only as
    // trusted as its least trusted piece.
    bool safe = autoescape || separator.isSafe() || list.size() < 2;
    // The pieces first, so that the result is written into one allocation of its size.
    QVarLengthArray<QString, 8> pieces;
    qsizetype size = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString piece;
        bool itemSafe = false;
        if (const QString *held = heldText(list.at(i), &itemSafe)) {
            piece = autoescape && !itemSafe ? QString(escape(*held).string()) : *held;
        } else {
            const SafeString item = itemText(list.at(i));
            itemSafe = item.isSafe();
            piece = autoescape ? QString(conditionalEscape(item).string()) : QString(item.string());
        }
        safe = safe && (autoescape || itemSafe);
        // A long list joins into text of any size: checked as it grows, the text joined so far before each piece.
        RenderLimits::checkTextSize(size);
        size += (i ? separator.string().size() : 0) + piece.size();
        pieces.append(std::move(piece));
    }
    QString out(size, Qt::Uninitialized);
    QChar *o = out.data();
    const QString &between = separator.string();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i)
            o = std::copy(between.cbegin(), between.cend(), o);
        o = std::copy(pieces.at(i).cbegin(), pieces.at(i).cend(), o);
    }
    return toVariant(SafeString(out, safe));
}

QVariant LengthFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    return qMax<qsizetype>(lengthOf(input), 0);
}

QVariant LengthIsFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    qlonglong expected = 0;
    const qsizetype length = lengthOf(input);
    if (!readInteger(argument, &expected) || length < 0)
        return QString();
    return length == expected;
}

QVariant RandomFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    QVariantList list;
    if (sequenceItems(input, &list)) {
        if (list.isEmpty())
            return QString();
        return list.at(QRandomGenerator::global()->bounded(list.size()));
    }
    if (!isString(input))
        return QString();
    const QString text = textOf(input);
    const qsizetype count = codePointCount(text);
    if (count == 0)
        return text;
    return codePointAt(text, QRandomGenerator::global()->bounded(count));
}

QVariant SliceFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    std::optional<qlonglong> start;
    std::optional<qlonglong> stop;
    qlonglong step = 1;
    if (!parseSlice(argument, &start, &stop, &step))
        return input;

    QVariantList list;
    if (sequenceItems(input, &list)) {
        QVariantList out;
        for (const qsizetype i : sliceIndexes(list.size(), start, stop, step))
            out.append(list.at(i));
        return out;
    }
    if (!isString(input))
        return input;
    const QString text = textOf(input);
    if (codePointCount(text) == text.size()) {
        QString out;
        for (const qsizetype i : sliceIndexes(text.size(), start, stop, step))
            out.append(text.at(i));
        return out;
    }
    const QList<uint> codePoints = text.toUcs4();
    QList<uint> out;
    for (const qsizetype i : sliceIndexes(codePoints.size(), start, stop, step))
        out.append(codePoints.at(i));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(out.constData()), out.size());
}

QVariant UnorderedListFilter::applyFilter(const QVariant &input, const QVariant &, bool autoescape) const
{
    QVariantList list;
    if (!sequenceItems(input, &list))
        return input;
    QString out;
    formatUnorderedList(this, list, 1, autoescape, &out);
    return toVariant(SafeString(out, SafeString::Safe));
}

QVariant DictSortFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    QVariantList list;
    const QString key = textOf(argument);
    if (!sequenceItems(input, &list) || key.isEmpty())
        return input;
    // Only items that have attributes can be sorted by one; a list of words or numbers is left as it is.
    for (const QVariant &item : std::as_const(list)) {
        if (sortRank(item) < 3 || item.typeId() == QMetaType::QDate || item.typeId() == QMetaType::QTime
            || item.typeId() == QMetaType::QDateTime)
            return input;
    }
    const QStringList path = key.split(QLatin1Char('.'));

    // Each key is looked up once, not once per comparison.
    QList<QVariant> keys;
    keys.reserve(list.size());
    for (const QVariant &item : std::as_const(list)) {
        QVariant value = item;
        for (const QString &name : path)
            value = MetaType::lookup(value, name);
        keys.append(value);
    }
    QList<qsizetype> order(list.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    const bool reversed = m_reversed;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return reversed ? sortsBefore(keys.at(b), keys.at(a)) : sortsBefore(keys.at(a), keys.at(b));
    });
    QVariantList out;
    out.reserve(list.size());
    for (const qsizetype i : std::as_const(order))
        out.append(list.at(i));
    return out;
}

QVariant ReverseFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    QVariantList list;
    if (sequenceItems(input, &list)) {
        std::reverse(list.begin(), list.end());
        return list;
    }
    if (!isString(input))
        return input;
    // By code point, so that a surrogate pair stays in order.
    QList<uint> codePoints = textOf(input).toUcs4();
    std::reverse(codePoints.begin(), codePoints.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), codePoints.size());
}

QVariant SumFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    QVariantList list;
    if (!sequenceItems(input, &list))
        return QString();
    // Integers add as integers, as add does, until they overflow or meet a fraction; a non-number spoils the sum.
    qlonglong integerSum = 0;
    double sum = 0;
    bool integral = true;
    for (const QVariant &item : std::as_const(list)) {
        qlonglong i = 0;
        double d = 0;
        if (readInteger(item, &i)) {
            qlonglong next = 0;
            if (integral && !qAddOverflow(integerSum, i, &next)) {
                integerSum = next;
                continue;
            }
            d = double(i);
        } else if (!readNumber(item, &d)) {
            return QString();
        }
        if (integral) {
            integral = false;
            sum = double(integerSum);
        }
        sum += d;
    }
    if (!integral)
        return sum;
    if (integerSum >= std::numeric_limits<int>::min() && integerSum <= std::numeric_limits<int>::max())
        return int(integerSum);
    return integerSum;
}

namespace
{
// One key per value as equals() sees it: texts by their text whatever the marks, numbers by their value (1 and
// 1.0 are one item), containers by their JSON form, objects by identity, anything else by its type and text.
QString uniqueKey(const QVariant &item)
{
    if (isString(item))
        return QLatin1Char('s') + textOf(item);
    double number = 0;
    if (item.typeId() != QMetaType::Bool && readNumber(item, &number))
        return QLatin1Char('n') + QString::number(number, 'g', 17);
    if (containerSize(item) >= 0)
        return QLatin1Char('c') + jsonOf(item);
    if (item.typeId() == QMetaType::QObjectStar)
        return QLatin1Char('p') + QString::number(quintptr(item.value<QObject *>()));
    return QLatin1Char('o') + QString::number(item.typeId()) + QLatin1Char(':') + textOf(item);
}
} // namespace

QVariant UniqueFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    QVariantList list;
    if (!sequenceItems(input, &list))
        return input;
    QSet<QString> seen;
    QVariantList out;
    for (const QVariant &item : std::as_const(list)) {
        const QString key = uniqueKey(item);
        if (!seen.contains(key)) {
            seen.insert(key);
            out.append(item);
        }
    }
    return out;
}
