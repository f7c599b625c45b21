// Date filters: Qt-formatted dates and times, and the time between two moments.
#include "dates.h"

#include "filterhelpers.h"

#include <QtCore/QDateTime>

using namespace Quillet;
using namespace Quillet::FilterHelpers;

namespace
{

// The formats used when the template gives none, e.g. "Jan 2, 2024" and "14:05".
const QString &defaultDateFormat()
{
    static const QString format = QStringLiteral("MMM d, yyyy");
    return format;
}

const QString &defaultTimeFormat()
{
    static const QString format = QStringLiteral("HH:mm");
    return format;
}

// A point or a day in time, read from a QDate, QTime, QDateTime or an ISO-8601 string.
struct Moment {
    enum Kind { None, Date, Time, DateTime } kind = None;
    QDate date;
    QTime time;
    QDateTime dateTime;
};

Moment readMoment(const QVariant &v)
{
    Moment m;
    switch (v.typeId()) {
    case QMetaType::QDate:
        m.date = v.toDate();
        m.kind = m.date.isValid() ? Moment::Date : Moment::None;
        return m;
    case QMetaType::QTime:
        m.time = v.toTime();
        m.kind = m.time.isValid() ? Moment::Time : Moment::None;
        return m;
    case QMetaType::QDateTime:
        m.dateTime = v.toDateTime();
        m.kind = m.dateTime.isValid() ? Moment::DateTime : Moment::None;
        return m;
    default:
        break;
    }
    if (!isString(v))
        return m;
    const QString text = textOf(v).trimmed();
    // "yyyy-MM-dd" alone is a day; QDate would also accept it as the prefix
    // of a longer text, so the length decides.
    if (text.size() == 10) {
        m.date = QDate::fromString(text, Qt::ISODate);
        if (m.date.isValid()) {
            m.kind = Moment::Date;
            return m;
        }
    }
    m.dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (m.dateTime.isValid()) {
        m.kind = Moment::DateTime;
        return m;
    }
    m.time = QTime::fromString(text, Qt::ISODateWithMs);
    if (m.time.isValid())
        m.kind = Moment::Time;
    return m;
}

QString formatOf(const QVariant &argument, const QString &fallback)
{
    const QString format = argument.isValid() ? textOf(argument) : QString();
    return format.isEmpty() ? fallback : format;
}

// A day counts from its midnight in local time; a time of day alone is no moment.
bool toDateTime(const Moment &m, QDateTime *out)
{
    if (m.kind == Moment::DateTime)
        *out = m.dateTime;
    else if (m.kind == Moment::Date)
        *out = m.date.startOfDay();
    else
        return false;
    return out->isValid();
}

// "2 weeks, 3 days": the largest unit that fits and, when not zero, the next
// smaller one; a month is 30 days and a year 365. Less than a minute, or a
// moment on the wrong side, gives "0 minutes".
QString describeSpan(qint64 seconds)
{
    struct Unit {
        qint64 seconds;
        const char *singular;
        const char *plural;
    };
    static const Unit units[] = {
        {365 * 86400, "year", "years"}, {30 * 86400, "month", "months"}, {7 * 86400, "week", "weeks"},
        {86400, "day", "days"},         {3600, "hour", "hours"},         {60, "minute", "minutes"},
    };
    constexpr int unitCount = int(sizeof(units) / sizeof(units[0]));
    auto amount = [](qint64 count, const Unit &unit) {
        return QString::number(count) + QChar(NoBreakSpace)
            + QLatin1String(count == 1 ? unit.singular : unit.plural);
    };
    if (seconds < 60)
        return amount(0, units[unitCount - 1]);
    int i = 0;
    while (seconds / units[i].seconds == 0)
        ++i;
    const qint64 count = seconds / units[i].seconds;
    QString out = amount(count, units[i]);
    if (i + 1 < unitCount) {
        const qint64 next = (seconds - count * units[i].seconds) / units[i + 1].seconds;
        if (next > 0)
            out += QLatin1String(", ") + amount(next, units[i + 1]);
    }
    return out;
}

// Seconds from @p input to the reference (now without an argument); false
// when either side is not a moment.
bool secondsBetween(const QVariant &input, const QVariant &argument, qint64 *seconds)
{
    QDateTime moment;
    if (!toDateTime(readMoment(input), &moment))
        return false;
    QDateTime reference = QDateTime::currentDateTime();
    if (argument.isValid() && !toDateTime(readMoment(argument), &reference))
        return false;
    *seconds = moment.secsTo(reference);
    return true;
}

} // namespace

QVariant DateFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    const Moment m = readMoment(input);
    const QString format = formatOf(argument, defaultDateFormat());
    if (m.kind == Moment::Date)
        return m.date.toString(format);
    if (m.kind == Moment::DateTime)
        return m.dateTime.toString(format);
    return QString();
}

QVariant TimeFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    const Moment m = readMoment(input);
    const QString format = formatOf(argument, defaultTimeFormat());
    if (m.kind == Moment::Time)
        return m.time.toString(format);
    if (m.kind == Moment::DateTime)
        return m.dateTime.time().toString(format);
    return QString();
}

QVariant TimeSinceFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    qint64 seconds = 0;
    if (!secondsBetween(input, argument, &seconds))
        return QString();
    return describeSpan(seconds);
}

QVariant TimeUntilFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    qint64 seconds = 0;
    if (!secondsBetween(input, argument, &seconds))
        return QString();
    return describeSpan(-seconds);
}
