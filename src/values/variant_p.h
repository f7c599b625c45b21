// Reading a QVariant's type without a library call, and the ids of the library's own types to compare it with.
#ifndef QUILLET_VARIANT_P_H
#define QUILLET_VARIANT_P_H

#include <quillet/metatype.h>
#include <quillet/safestring.h>

#include <QtCore/QVariant>

namespace Quillet
{

// QVariant::typeId(), read from the variant's own fields as QVariant::metaType() does: that one is an
// out-of-line call, and rendering asks for the type of nearly every value it touches, often twice.
inline int typeIdOf(const QVariant &v)
{
    return v.data_ptr().typeId();
}

// QVariant::isValid() without its out-of-line QMetaType call: whether the variant holds a type at all.
inline bool holdsValue(const QVariant &v)
{
    return v.data_ptr().typeInterface() != nullptr;
}

// Whether two texts are the same, compared here: the names and keys of lookups are short, and Qt's equality
// of text is a call that costs more than comparing them.
inline bool sameText(QStringView a, QStringView b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

// Looked up once per process: rendering compares nearly every value's type with them.
inline int safeStringTypeId()
{
    static const int id = qMetaTypeId<SafeString>();
    return id;
}

inline int metaEnumVariableTypeId()
{
    static const int id = qMetaTypeId<MetaEnumVariable>();
    return id;
}

} // namespace Quillet

#endif
