// List filters: items, joining, lengths, slices, nested lists, sorting, reversing, sums and repeats.
#ifndef QUILLET_DEFAULTFILTERS_LISTS_H
#define QUILLET_DEFAULTFILTERS_LISTS_H

#include "standardfilter.h"

namespace Quillet
{

// {{ list|first }}
class FirstFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ list|last }}
class LastFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ list|join:", " }}: items and separator escaped when auto-escaping is on
class JoinFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ v|length }}: items of a list or mapping, characters of a text, else 0
class LengthFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ v|length_is:N }}
class LengthIsFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ list|random }}
class RandomFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ v|slice:"a:b" }}: a slice as in Python, negative indexes and a step allowed
class SliceFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ list|unordered_list }}: nested lists as nested <li> and <ul>
class UnorderedListFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ list|dictsort:"key" }} and dictsortreversed: items sorted by an attribute
class DictSortFilter : public StandardFilter
{
public:
    explicit DictSortFilter(bool reversed = false)
        : m_reversed(reversed)
    {
    }
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;

private:
    bool m_reversed;
};

// {{ v|reverse }}: the items of a list, or the characters of a text, in reverse order; not safe, since
// reversed markup is other markup
class ReverseFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ list|sum }}: the sum of the numbers in a list
class SumFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ list|unique }}: the items without repeats, each where it first appears
class UniqueFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

} // namespace Quillet

#endif
