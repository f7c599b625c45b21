// Date filters: Qt-formatted dates and times, and the time between two moments.
#ifndef QUILLET_DEFAULTFILTERS_DATES_H
#define QUILLET_DEFAULTFILTERS_DATES_H

#include "standardfilter.h"

namespace Quillet
{

// {{ d|date:"yyyy-MM-dd" }}
class DateFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ t|time:"HH:mm" }}
class TimeFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ d|timesince }} / {{ d|timesince:other }}: how long before now (or the argument) d was
class TimeSinceFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ d|timeuntil }} / {{ d|timeuntil:other }}: how long after now (or the argument) d is
class TimeUntilFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

} // namespace Quillet

#endif
