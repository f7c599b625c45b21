// Value readers and number formatting shared by the standard filters.
#include "filterhelpers.h"

#include <QtCore/QLocale>
#include <QtCore/QStringList>
#include <QtCore/QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Quillet
{
namespace FilterHelpers
{

bool readIntArgument(const QVariant &arg, int *out)
{
    qlonglong value = 0;
    if (!readInteger(arg, &value))
        return false;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    *out = int(value);
    return true;
}

qsizetype codePointCount(const QString &s)
{
    qsizetype count = s.size();
    const QChar *p = s.constData();
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        if (p[i].isHighSurrogate() && p[i + 1].isLowSurrogate()) {
            --count;
            ++i;
        }
    }
    return count;
}

qsizetype codePointOffset(const QString &s, qsizetype n)
{
    const QChar *p = s.constData();
    qsizetype i = 0;
    for (qsizetype seen = 0; seen < n && i < s.size(); ++seen) {
        if (p[i].isHighSurrogate() && i + 1 < s.size() && p[i + 1].isLowSurrogate())
            i += 2;
        else
            ++i;
    }
    return i;
}

QString percentEncoded(const QString &text, const char *keep)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (const char byte : utf8) {
        const uchar b = uchar(byte);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
            || (b != 0 && std::strchr("-._~", b)) || (b != 0 && b < 0x80 && std::strchr(keep, b));
        if (plain) {
            out.append(QLatin1Char(char(b)));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[b >> 4]));
            out.append(QLatin1Char(hex[b & 0xF]));
        }
    }
    return out;
}

namespace
{
constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr qint64 integerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// formatFixed for the values prices and measures mostly are: a magnitude that is an integer r over 10^k (k at
// most 9) read back exactly, r below 2^50. Then r / 10^k is the shortest form of the value, since two decimals of
// that spacing are further apart than two neighbouring doubles there, and the digits need no conversion to text.
// False, with @p out untouched, for any other value or for more decimals than the table holds.
bool formatFixedShort(double value, int decimals, QString *out)
{
    constexpr int maxScale = int(std::size(powersOfTen)) - 1;
    if (decimals > maxScale)
        return false;
    const double magnitude = std::fabs(value);
    // Keeps the result times 10^decimals, as well as r, well inside an integer.
    if (!(magnitude * powersOfTen[decimals] < 0x1p50))
        return false;
    int k = 0;
    double r = 0;
    for (;; ++k) {
        if (k > maxScale)
            return false;
        const double scaled = magnitude * powersOfTen[k];
        if (!(scaled < 0x1p50))
            return false;
        r = std::round(scaled);
        if (r / powersOfTen[k] == magnitude)
            break;
    }
    // Half up on the first dropped digit, as the general path rounds the shortest digits.
    qint64 units = qint64(r);
    if (k > decimals) {
        const qint64 divisor = integerPowersOfTen[k - decimals];
        const qint64 rest = units % divisor;
        units /= divisor;
        if (rest * 2 >= divisor)
            ++units;
    } else {
        units *= integerPowersOfTen[decimals - k];
    }

    // The digits of units, the result times 10^decimals, lowest first; at least one before the point.
    char digits[24];
    int count = 0;
    for (qint64 u = units; u > 0 || count <= decimals; u /= 10)
        digits[count++] = char('0' + u % 10);
    const bool negative = value < 0 && units != 0;
    const qsizetype size = qsizetype(negative) + count + (decimals > 0 ? 1 : 0);
    QString text(size, Qt::Uninitialized);
    QChar *o = text.data();
    if (negative)
        *o++ = QLatin1Char('-');
    for (int i = count - 1; i >= 0; --i) {
        *o++ = QLatin1Char(digits[i]);
        if (i == decimals && decimals > 0)
            *o++ = QLatin1Char('.');
    }
    *out = std::move(text);
    return true;
}
} // namespace

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    decimals = qMax(0, decimals);
    QString quick;
    if (formatFixedShort(value, decimals, &quick))
        return quick;

    // The shortest form that reads back as the same double, e.g. "2.675e+00":
    // its digits are what the template author wrote or expects to see.
    char sci[64];
    const std::to_chars_result r = std::to_chars(sci, sci + sizeof(sci), std::fabs(value), std::chars_format::scientific);
    const char *end = r.ptr;
    char digits[32];
    int digitCount = 0;
    const char *p = sci;
    for (; p < end && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits[digitCount++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    // value = 0.digits × 10^point
    qsizetype point = qsizetype(exponent) + 1;

    // Round half up at `decimals` places after the point.
    const qsizetype keep = point + decimals;
    if (keep < 0) {
        digitCount = 0;
    } else if (keep < digitCount) {
        const bool roundUp = digits[keep] >= '5';
        digitCount = int(keep);
        if (roundUp) {
            int i = digitCount - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                std::memmove(digits + 1, digits, size_t(digitCount));
                digits[0] = '1';
                ++digitCount;
                ++point;
            }
        }
    }
    auto digitAt = [&](qsizetype i) { return (i >= 0 && i < digitCount) ? digits[i] : '0'; };

    QVarLengthArray<char, 64> out;
    out.reserve(qMax<qsizetype>(point, 1) + decimals + 2);
    out.append('-');
    bool nonZero = false;
    if (point <= 0) {
        out.append('0');
    } else {
        for (qsizetype i = 0; i < point; ++i) {
            const char c = digitAt(i);
            nonZero = nonZero || c != '0';
            out.append(c);
        }
    }
    if (decimals > 0) {
        out.append('.');
        for (qsizetype i = point; i < point + decimals; ++i) {
            const char c = digitAt(i);
            nonZero = nonZero || c != '0';
            out.append(c);
        }
    }
    // The sign was written first; it is dropped for a value that rounded to zero.
    const int skip = (value < 0 && nonZero) ? 0 : 1;
    return QString::fromLatin1(out.constData() + skip, out.size() - skip);
}

} // namespace FilterHelpers
} // namespace Quillet
