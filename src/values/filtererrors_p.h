// The error of a filter name that no library provides, raised by the parser and by an expression without one.
#ifndef QUILLET_FILTERERRORS_P_H
#define QUILLET_FILTERERRORS_P_H

#include <quillet/exception.h>

namespace Quillet
{

inline Exception unknownFilterError(const QString &name)
{
    return Exception(UnknownFilterError, QStringLiteral("Unknown filter: %1").arg(name));
}

} // namespace Quillet

#endif
