// Number filters: addition, decimal formatting, digits and file sizes.
#ifndef QUILLET_DEFAULTFILTERS_NUMBERS_H
#define QUILLET_DEFAULTFILTERS_NUMBERS_H

#include "standardfilter.h"

namespace Quillet
{

// {{ v|add:N }}: integers, numbers, lists or strings
class AddFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ x|floatformat }} / {{ x|floatformat:N }}
class FloatFormatFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ n|get_digit:N }}: the N-th digit from the right
class GetDigitFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ bytes|filesizeformat }}: "1.5 KB", "1 byte"
class FileSizeFormatFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

} // namespace Quillet

#endif
