// Number filters: addition, decimal formatting, digits and file sizes.
#include "numbers.h"

#include "filterhelpers.h"

#include <QtCore/QtNumeric>

#include <cmath>
#include <limits>

using namespace Quillet;
using namespace Quillet::FilterHelpers;

namespace
{

// Ints stay ints when they fit, so that later comparisons and printing see
// the type an application would have used.
QVariant integerValue(qlonglong value)
{
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
        return int(value);
    return value;
}

} // namespace

QVariant AddFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    qlonglong a = 0;
    qlonglong b = 0;
    if (readInteger(input, &a) && readInteger(argument, &b)) {
        qlonglong sum = 0;
        if (!qAddOverflow(a, b, &sum))
            return integerValue(sum);
        return double(a) + double(b);
    }
    double x = 0;
    double y = 0;
    if (readNumber(input, &x) && readNumber(argument, &y))
        return x + y;
    QVariantList first;
    QVariantList second;
    // Adding a value to itself again and again doubles it each time: a list or text longer than the output could
    // hold stops the render before it is made.
    if (sequenceItems(input, &first) && sequenceItems(argument, &second)) {
        RenderLimits::checkTextSize(first.size() + second.size());
        return first + second;
    }
    if (isString(input) && isString(argument)) {
        const SafeString a = getSafeString(input);
        const SafeString b = getSafeString(argument);
        RenderLimits::checkTextSize(a.string().size() + b.string().size());
        return toVariant(a + b);
    }
    return QString();
}

QVariant FloatFormatFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    // Without an argument: one decimal, none for an integral value; a negative
    // argument likewise drops the decimals of an integral value.
    int places = -1;
    if (argument.isValid() && !readIntArgument(argument, &places))
        return input;
    if (places < -MaxGeneratedWidth || places > MaxGeneratedWidth)
        return input;
    double value = 0;
    if (!readNumber(input, &value))
        return QString();
    if (!std::isfinite(value))
        return input;
    if (places < 0 && value == std::trunc(value))
        return formatFixed(value, 0);
    return formatFixed(value, std::abs(places));
}

QVariant GetDigitFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    qlonglong value = 0;
    int position = 0;
    if (!readInteger(input, &value) || !readIntArgument(argument, &position) || position < 1)
        return input;
    const QString digits = QString::number(value < 0 ? 0 - qulonglong(value) : qulonglong(value));
    if (position > digits.size())
        return 0;
    return digits.at(digits.size() - position).digitValue();
}

QVariant FileSizeFormatFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    double bytes = 0;
    if (!readNumber(input, &bytes) || !std::isfinite(bytes))
        bytes = 0;
    const QPair<qreal, QString> size = calcFileSize(bytes, 10, 1);
    if (size.second == QLatin1String("bytes") || size.second == QLatin1String("byte")) {
        const qlonglong count = qlonglong(size.first);
        const QString unit = (count == 1 || count == -1) ? QStringLiteral("byte") : QStringLiteral("bytes");
        return QString::number(count) + QChar(NoBreakSpace) + unit;
    }
    return formatFixed(size.first, 1) + QChar(NoBreakSpace) + size.second;
}
