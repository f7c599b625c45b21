// Reading a QVariant's type without a library call.
#ifndef QUILLET_VARIANT_P_H
#define QUILLET_VARIANT_P_H

#include <QtCore/QVariant>

namespace Quillet
{

// QVariant::typeId(), read from the variant's own fields as QVariant::metaType() does: that one is an
// out-of-line call, and rendering asks for the type of nearly every value it touches, often twice.
inline int typeIdOf(const QVariant &v)
{
    return v.data_ptr().typeId();
}

} // namespace Quillet

#endif
