// Reading a QVariant's type without a library call, and the ids of the library's own types to compare it with.
#ifndef QUILLET_VARIANT_P_H
#define QUILLET_VARIANT_P_H

#include <quillet/metatype.h>
#include <quillet/safestring.h>

#include <QtCore/QVariant>

#include <cstring>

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
// of text is a call that costs more than comparing them. Texts of up to eight code units (nearly all of them) are
// compared as one load from each end, which may overlap, instead of by a loop over the code units.
inline bool sameText(QStringView a, QStringView b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    const char *x = reinterpret_cast<const char *>(a.utf16());
    const char *y = reinterpret_cast<const char *>(b.utf16());
    const size_t bytes = size_t(size) * sizeof(char16_t);
    const auto differ = [x, y, bytes](auto word) {
        decltype(word) x0, x1, y0, y1;
        std::memcpy(&x0, x, sizeof word);
        std::memcpy(&y0, y, sizeof word);
        std::memcpy(&x1, x + bytes - sizeof word, sizeof word);
        std::memcpy(&y1, y + bytes - sizeof word, sizeof word);
        return ((x0 ^ y0) | (x1 ^ y1)) != 0;
    };
    if (bytes >= 8 && bytes <= 16)
        return !differ(quint64());
    if (bytes >= 4 && bytes < 8)
        return !differ(quint32());
    if (bytes > 16)
        return std::memcmp(x, y, bytes) == 0;
    return bytes == 0 || (x[0] == y[0] && x[1] == y[1]);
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
