// Text operations shared by the localizers: filling message arguments and count markers.
#include "l10n/localizerhelpers_p.h"

#include <quillet/safestring.h>

#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QVarLengthArray>
#include <QtCore/QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quillet
{

namespace
{

// One "%1"-style placeholder, read as QString::arg reads it: '%', an optional
// 'L' asking for the locale's number form, then one or two digits.
struct Placeholder {
    qsizetype start = 0;
    qsizetype end = 0; // one past its last digit
    int number = -1; // -1: the '%' at start begins no placeholder
    bool localized = false;
};

Placeholder readPlaceholder(QStringView text, qsizetype start)
{
    Placeholder p;
    p.start = start;
    qsizetype i = start + 1;
    if (i < text.size() && text[i] == u'L') {
        p.localized = true;
        ++i;
    }
    if (i >= text.size() || text[i].digitValue() < 0)
        return p;
    p.number = text[i++].digitValue();
    if (i < text.size() && text[i].digitValue() >= 0)
        p.number = p.number * 10 + text[i++].digitValue();
    p.end = i;
    return p;
}

// The text of one argument, in the form that "%1" (or "%L1" when localized)
// gives it through QString::arg.
QString formatArgument(const QVariant &argument, bool localized)
{
    const QString placeholder = localized ? QStringLiteral("%L1") : QStringLiteral("%1");
    const QChar fill = QLatin1Char(' ');
    const int type = argument.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt)
        return placeholder.arg(argument.toLongLong(), 0, 10, fill);
    if (type == QMetaType::ULongLong)
        return placeholder.arg(argument.toULongLong(), 0, 10, fill);
    if (type == QMetaType::Double)
        return placeholder.arg(argument.toDouble(), 0, 'g', -1, fill);
    if (type == QMetaType::QDateTime)
        return argument.toDateTime().toString(Qt::TextDate);
    // No conversion to QString is registered for SafeString, and every string
    // read from a Context is one: take its text directly, or the value would
    // silently vanish from the message.
    if (type == qMetaTypeId<SafeString>())
        return static_cast<const SafeString *>(argument.constData())->string();
    return argument.toString();
}

template<typename Count>
QString replaceCountMarkers(const QString &text, Count n)
{
    QString result = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = result.indexOf(QLatin1Char('%'), from);
        if (p < 0)
            break;
        const bool localized = p + 1 < result.size() && result.at(p + 1) == QLatin1Char('L');
        const qsizetype last = localized ? p + 2 : p + 1;
        if (last >= result.size() || result.at(last) != QLatin1Char('n')) {
            from = last;
            continue;
        }
        const QString count =
            localized ? QStringLiteral("%L1").arg(n, 0, 10, QLatin1Char(' ')) : QString::number(n, 10);
        result.replace(p, last - p + 1, count);
        from = p + count.size();
    }
    return result;
}

} // namespace

// As one QString::arg call with all the arguments: the placeholder with the lowest number takes the first
// argument (every copy of it), the next lowest the second, and so on; placeholders beyond the arguments stay, and
// the text an argument brings in is not read for placeholders again. Done here rather than by QString::arg
// because the text comes from templates, values and catalogs, and QString::arg warns whenever it finds no
// placeholder (or one with a non-ASCII digit): once for every item of a loop.
QString applyArguments(const QString &text, const QVariantList &arguments)
{
    if (arguments.isEmpty())
        return text;
    QVarLengthArray<Placeholder, 8> placeholders;
    for (qsizetype i = text.indexOf(u'%'); i >= 0; i = text.indexOf(u'%', i + 1)) {
        const Placeholder p = readPlaceholder(text, i);
        if (p.number >= 0)
            placeholders.append(p);
    }
    // The distinct numbers, lowest first: the k-th is filled by the k-th argument.
    QVarLengthArray<int, 8> numbers;
    for (const Placeholder &p : placeholders)
        numbers.append(p.number);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (const Placeholder &p : placeholders) {
        const qsizetype k = std::lower_bound(numbers.cbegin(), numbers.cend(), p.number) - numbers.cbegin();
        if (k >= arguments.size())
            continue;
        result.append(QStringView(text).sliced(copied, p.start - copied));
        result.append(formatArgument(arguments.at(k), p.localized));
        copied = p.end;
    }
    result.append(QStringView(text).sliced(copied));
    return result;
}

QString applyCount(const QString &text, qint64 n)
{
    if (n < 0)
        return text;
    return replaceCountMarkers(text, qlonglong(n));
}

QString applyCount(const QString &text, const QVariant &count)
{
    // The one count type with values beyond qint64; it has no "no count" value.
    if (count.typeId() == QMetaType::ULongLong)
        return replaceCountMarkers(text, count.toULongLong());
    return applyCount(text, countValue(count));
}

qint64 countValue(const QVariant &count)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    switch (count.typeId()) {
    case QMetaType::ULongLong:
        return count.toULongLong() > quint64(largest) ? largest : qint64(count.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        // Template literals too large for an int arrive as doubles. They are
        // rounded as QVariant rounds, but clamped first: converting a double
        // outside the range of qint64 is undefined.
        const double d = count.toDouble();
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (std::isnan(d))
            return -1;
        if (d >= limit)
            return largest;
        if (d <= -limit)
            return std::numeric_limits<qint64>::min();
        return qRound64(d);
    }
    default:
        return count.toLongLong();
    }
}

} // namespace Quillet
