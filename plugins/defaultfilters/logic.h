// Logic filters: defaults, divisibility, yes/no choices and plural endings.
#ifndef QUILLET_DEFAULTFILTERS_LOGIC_H
#define QUILLET_DEFAULTFILTERS_LOGIC_H

#include "standardfilter.h"

namespace Quillet
{

// {{ v|default:"none" }}: not safe, since a safe false input must not lend its mark to the argument
class DefaultFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ v|default_if_none:"none" }}
class DefaultIfNoneFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ n|divisibleby:3 }}
class DivisibleByFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ v|yesno:"yes,no,maybe" }}: the chosen word keeps the argument's mark
class YesNoFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ n|pluralize }} / {{ n|pluralize:"y,ies" }}: the chosen ending keeps the argument's mark
class PluralizeFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

} // namespace Quillet

#endif
