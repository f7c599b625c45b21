// Filters that read their input as HTML or turn text into it: links, and truncation that keeps tags whole.
#ifndef QUILLET_DEFAULTFILTERS_HTMLFILTERS_H
#define QUILLET_DEFAULTFILTERS_HTMLFILTERS_H

#include "standardfilter.h"

namespace Quillet
{

// {{ s|urlize }} and {{ s|urlizetrunc:N }}: web addresses and e-mail addresses as links, the link text cut to N
// characters for urlizetrunc; the rest of the text escaped when auto-escaping is on
class UrlizeFilter : public StandardFilter
{
public:
    explicit UrlizeFilter(bool truncating = false)
        : m_truncating(truncating)
    {
    }
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }

private:
    bool m_truncating;
};

// {{ html|truncatechars_html:N }}: at most N characters of text, tags kept whole and left open ones closed
class TruncateCharsHtmlFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ html|truncatewords_html:N }}: the first N words and " …", tags kept whole and left open ones closed
class TruncateWordsHtmlFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

} // namespace Quillet

#endif
