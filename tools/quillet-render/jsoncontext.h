// Turns a JSON document into the values of a template context.
#ifndef QUILLET_JSONCONTEXT_H
#define QUILLET_JSONCONTEXT_H

#include <quillet/util.h>

#include <QtCore/QJsonObject>
#include <QtCore/QVariantHash>

namespace Quillet
{

// The top-level object becomes the context's hash; every value below it is what templates see for JSON
// (templateValue(): objects QVariantMap, arrays QVariantList, integral numbers int or qlonglong, other numbers
// double, null an invalid QVariant).
inline QVariantHash jsonObjectToHash(const QJsonObject &object)
{
    QVariantHash hash;
    hash.reserve(object.size());
    for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it)
        hash.insert(it.key(), templateValue(QVariant(it.value())));
    return hash;
}

} // namespace Quillet

#endif
