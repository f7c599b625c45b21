// Logic filters: defaults, divisibility, yes/no choices and plural endings.
#include "logic.h"

#include "filterhelpers.h"

#include <QtCore/QStringList>

#include <cmath>

using namespace Quillet;
using namespace Quillet::FilterHelpers;

namespace
{

// The argument's words split at commas; each keeps the argument's mark, so a
// literal in the template stays trusted and a variable's text does not.
QList<SafeString> choices(const QVariant &argument, const QString &fallback)
{
    const SafeString arg = argument.isValid() ? getSafeString(argument) : SafeString(fallback, SafeString::Safe);
    QList<SafeString> out;
    out.reserve(3);
    for (const QString &part : arg.string().split(QLatin1Char(',')))
        out.append(withSafetyOf(part, arg));
    return out;
}

} // namespace

QVariant DefaultFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    if (variantIsTrue(input))
        return input;
    return argument.isValid() ? argument : QVariant(QString());
}

QVariant DefaultIfNoneFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    if (input.isValid() && input.typeId() != QMetaType::Nullptr)
        return input;
    return argument.isValid() ? argument : QVariant(QString());
}

QVariant DivisibleByFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    qlonglong divisor = 0;
    if (!readInteger(argument, &divisor) || divisor == 0)
        return QString();
    qlonglong value = 0;
    if (!readInteger(input, &value)) {
        double d = 0;
        if (!readNumber(input, &d) || !std::isfinite(d) || std::fabs(d) > 9e18)
            return QString();
        value = qlonglong(std::trunc(d));
    }
    // -1 would overflow the remainder of the smallest integer.
    if (divisor == -1)
        return true;
    return value % divisor == 0;
}

QVariant YesNoFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    const QList<SafeString> words = choices(argument, QStringLiteral("yes,no,maybe"));
    if (words.size() < 2)
        return input;
    const SafeString &maybe = words.size() > 2 ? words.at(2) : words.at(1);
    if (!input.isValid() || input.typeId() == QMetaType::Nullptr)
        return toVariant(maybe);
    return toVariant(variantIsTrue(input) ? words.at(0) : words.at(1));
}

QVariant PluralizeFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    // The plain form is common in loops; its endings are built once.
    static const QList<SafeString> defaultEndings{SafeString(QStringLiteral("s"), SafeString::Safe)};
    const QList<SafeString> endings = argument.isValid() ? choices(argument, QString()) : defaultEndings;
    if (endings.size() > 2)
        return QString();
    const SafeString singular = endings.size() == 2 ? endings.at(0) : SafeString(QString(), SafeString::Safe);
    const SafeString &plural = endings.last();

    double count = 0;
    if (readNumber(input, &count))
        return toVariant(count == 1 ? singular : plural);
    const qsizetype size = containerSize(input);
    if (size >= 0)
        return toVariant(size == 1 ? singular : plural);
    // A word or an object has no count: neither ending fits.
    return QString();
}
