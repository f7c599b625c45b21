// Filters that write a value as JSON for scripts in the page.
#ifndef QUILLET_DEFAULTFILTERS_JSONFILTERS_H
#define QUILLET_DEFAULTFILTERS_JSONFILTERS_H

#include "standardfilter.h"

namespace Quillet
{

// {{ v|json_script:"id" }}: the value as JSON in a <script type="application/json"> element
class JsonScriptFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ v|tojson }}: the value as JSON text, safe in HTML text and inside <script>
class ToJsonFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

namespace FilterHelpers
{
/// The compact JSON text of a value as tojson builds it, without the escapes for HTML.
QString jsonOf(const QVariant &value);
} // namespace FilterHelpers

} // namespace Quillet

#endif
