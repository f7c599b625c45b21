// The stringformat filter: one printf-style conversion from a fixed safe subset, parsed and checked here.
#include "stringfilters.h"

#include "filterhelpers.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace Quillet;
using namespace Quillet::FilterHelpers;

namespace
{

// One parsed format: literal text around exactly one conversion.
struct Conversion {
    QString prefix;
    QString suffix;
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zeroPad = false;
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Reads a run of digits as a width or precision; false when it is too large.
bool readCount(const QString &format, qsizetype *pos, int *out)
{
    qint64 value = 0;
    while (*pos < format.size() && format.at(*pos).isDigit() && format.at(*pos).unicode() < 0x80) {
        value = value * 10 + (format.at(*pos).unicode() - u'0');
        if (value > MaxGeneratedWidth)
            return false;
        ++*pos;
    }
    *out = int(value);
    return true;
}

// The accepted grammar, "%%" aside:
//   text* '%' [-+ #0]* digits? ('.' digits?)? one of "sdixXoefg" text*
// A format without any '%' is taken as a conversion without its '%' ("05.1f").
// Anything else (a second conversion, '*', length modifiers, %n, %p, ...) is
// refused, so the template never decides what the formatting code reads.
bool parseFormat(const QString &argument, Conversion *conv)
{
    const QString format = argument.contains(QLatin1Char('%')) ? argument : QLatin1Char('%') + argument;
    bool seen = false;
    QString *literal = &conv->prefix;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i++);
        if (c != QLatin1Char('%')) {
            literal->append(c);
            continue;
        }
        if (i < format.size() && format.at(i) == QLatin1Char('%')) {
            literal->append(QLatin1Char('%'));
            ++i;
            continue;
        }
        if (seen)
            return false;
        seen = true;
        for (; i < format.size(); ++i) {
            const QChar f = format.at(i);
            if (f == QLatin1Char('-'))
                conv->leftAlign = true;
            else if (f == QLatin1Char('+'))
                conv->plus = true;
            else if (f == QLatin1Char(' '))
                conv->space = true;
            else if (f == QLatin1Char('#'))
                conv->alternate = true;
            else if (f == QLatin1Char('0'))
                conv->zeroPad = true;
            else
                break;
        }
        if (i < format.size() && format.at(i).isDigit() && !readCount(format, &i, &conv->width))
            return false;
        if (i < format.size() && format.at(i) == QLatin1Char('.')) {
            ++i;
            if (!readCount(format, &i, &conv->precision))
                return false;
        }
        if (i >= format.size())
            return false;
        const char16_t conversion = format.at(i++).unicode();
        if (conversion == 0 || conversion >= 0x80 || !std::strchr("sdixXoefg", char(conversion)))
            return false;
        conv->conversion = char(conversion);
        literal = &conv->suffix;
    }
    return seen;
}

QString pad(const QString &body, const Conversion &conv)
{
    const qsizetype margin = conv.width - codePointCount(body);
    if (margin <= 0)
        return body;
    RenderLimits::checkTextSize(body.size() + margin);
    return conv.leftAlign ? body + QString(margin, QLatin1Char(' ')) : QString(margin, QLatin1Char(' ')) + body;
}

// An integer conversion done here rather than by the C library: negative
// numbers in hexadecimal and octal print with a sign, not as two's complement.
QString formatInteger(qlonglong value, const Conversion &conv)
{
    const int base = conv.conversion == 'x' || conv.conversion == 'X' ? 16 : conv.conversion == 'o' ? 8 : 10;
    const qulonglong magnitude = value < 0 ? 0 - qulonglong(value) : qulonglong(value);
    QString digits = QString::number(magnitude, base);
    if (conv.conversion == 'X')
        digits = digits.toUpper();
    if (conv.precision >= 0) {
        if (conv.precision == 0 && magnitude == 0)
            digits.clear();
        else if (digits.size() < conv.precision)
            digits.prepend(QString(conv.precision - digits.size(), QLatin1Char('0')));
    }

    QString prefix;
    if (value < 0)
        prefix = QStringLiteral("-");
    else if (conv.plus)
        prefix = QStringLiteral("+");
    else if (conv.space)
        prefix = QStringLiteral(" ");
    if (conv.alternate && magnitude != 0) {
        if (base == 16)
            prefix += conv.conversion == 'X' ? QStringLiteral("0X") : QStringLiteral("0x");
        else if (base == 8 && !digits.startsWith(QLatin1Char('0')))
            prefix += QStringLiteral("0");
    }

    const qsizetype margin = conv.width - prefix.size() - digits.size();
    if (margin > 0 && !conv.leftAlign && conv.zeroPad && conv.precision < 0) {
        RenderLimits::checkTextSize(conv.width);
        return prefix + QString(margin, QLatin1Char('0')) + digits;
    }
    return pad(prefix + digits, conv);
}

// Floating-point conversions go to QString::asprintf, but only with a format
// rebuilt here from checked parts and exactly one double argument.
QString formatDouble(double value, const Conversion &conv)
{
    QByteArray format("%");
    if (conv.leftAlign)
        format += '-';
    if (conv.plus)
        format += '+';
    if (conv.space)
        format += ' ';
    if (conv.alternate)
        format += '#';
    if (conv.zeroPad)
        format += '0';
    if (conv.width >= 0)
        format += QByteArray::number(conv.width);
    if (conv.precision >= 0)
        format += '.' + QByteArray::number(conv.precision);
    format += conv.conversion;
    return QString::asprintf(format.constData(), value);
}

bool readIntegerForFormat(const QVariant &input, qlonglong *out)
{
    if (readInteger(input, out))
        return true;
    double d = 0;
    if (!readNumber(input, &d) || !std::isfinite(d))
        return false;
    // %d of 3.7 prints 3, as printf-style formatting in scripting languages does.
    const double truncated = std::trunc(d);
    if (truncated < -9.2e18 || truncated > 9.2e18)
        return false;
    *out = qlonglong(truncated);
    return true;
}

} // namespace

QVariant StringFormatFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    const SafeString format = getSafeString(argument);
    Conversion conv;
    if (!parseFormat(format.string(), &conv))
        return input;

    QString body;
    bool textFromInput = false;
    switch (conv.conversion) {
    case 's': {
        QVariantList list;
        QString text = sequenceItems(input, &list) ? QString(toString(list).string()) : textOf(input);
        if (conv.precision >= 0)
            text.truncate(codePointOffset(text, conv.precision));
        body = pad(text, conv);
        textFromInput = true;
        break;
    }
    case 'd':
    case 'i':
    case 'x':
    case 'X':
    case 'o': {
        qlonglong value = 0;
        if (!readIntegerForFormat(input, &value))
            return input;
        body = formatInteger(value, conv);
        break;
    }
    default: {
        double value = 0;
        if (!readNumber(input, &value))
            return input;
        body = formatDouble(value, conv);
        break;
    }
    }

    // The text around the conversion comes from the argument, so the result is
    // only trusted when the argument is, and for %s when the input is too.
    const bool safe = format.isSafe() && (!textFromInput || getSafeString(input).isSafe());
    return toVariant(SafeString(conv.prefix + body + conv.suffix, safe));
}
