// StandardFilter: the base of this library's filters.
#ifndef QUILLET_DEFAULTFILTERS_STANDARDFILTER_H
#define QUILLET_DEFAULTFILTERS_STANDARDFILTER_H

#include <quillet/filter.h>

namespace Quillet
{

// Every filter here reads text through getSafeString() or the helpers built on it, so text an earlier filter
// returned without marks can be handed over as the QString it is.
class StandardFilter : public PlainTextFilter
{
};

} // namespace Quillet

#endif
