// The reverse filter: {{ value|reverse }} gives the characters of a text, or the items of a list, in reverse order.
#ifndef REVERSEFILTER_H
#define REVERSEFILTER_H

#include <quillet/filter.h>

class ReverseFilter : public Quillet::Filter
{
public:
    // One object serves every expression that names the filter: it keeps no
    // state between calls.
    QVariant applyFilter(const QVariant &input, const QVariant &argument = QVariant(),
                         bool autoescape = false) const override;
};

#endif
