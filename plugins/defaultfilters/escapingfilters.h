// Escaping filters: escape, force_escape, safe, safeseq and escapeseq.
#ifndef QUILLET_DEFAULTFILTERS_ESCAPINGFILTERS_H
#define QUILLET_DEFAULTFILTERS_ESCAPINGFILTERS_H

#include "standardfilter.h"

namespace Quillet
{

// {{ s|escape }}: flagged for escaping when written
class EscapeFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|force_escape }}: escaped at once, so later filters see the entities
class ForceEscapeFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|safe }}
class SafeFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ list|safeseq }}: every item marked safe
class SafeSeqFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ list|escapeseq }}: every item escaped now and marked safe, for joining with auto-escaping off
class EscapeSeqFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

} // namespace Quillet

#endif
