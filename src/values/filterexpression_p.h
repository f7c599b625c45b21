// The library's own access to the variables of a filter expression.
#ifndef QUILLET_FILTEREXPRESSION_P_H
#define QUILLET_FILTEREXPRESSION_P_H

#include <quillet/filterexpression.h>

#include <QtCore/QVarLengthArray>

namespace Quillet
{

// The expression's variable and its filters' arguments, those that are valid.
QVarLengthArray<Variable, 4> variablesOf(const FilterExpression &expression);

} // namespace Quillet

#endif
