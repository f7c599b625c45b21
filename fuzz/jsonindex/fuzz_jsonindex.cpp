// Fuzz target: a JSON text the index takes must give QJsonDocument's values, and the same renders.
#include "fuzzsetup.h"
#include "jsoncontext.h"

#include <quillet/template.h>
#include <quillet/util.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cstdlib>

namespace
{

const QList<Quillet::Template> &templates()
{
    static const QList<Quillet::Template> all = [] {
        QList<Quillet::Template> list;
        for (const QString &text : fuzz::jsonContextTemplates())
            list << fuzz::engine()->newTemplate(text, QStringLiteral("fuzz"));
        return list;
    }();
    return all;
}

// Everything templates can reach of a value, converted all the way down.
QVariant deep(const QVariant &value)
{
    const QVariant v = Quillet::templateValue(value);
    if (v.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &item : v.toList())
            list.append(deep(item));
        return list;
    }
    if (v.typeId() == QMetaType::QVariantMap) {
        QVariantMap map;
        const QVariantMap in = v.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            map.insert(it.key(), deep(it.value()));
        return map;
    }
    return v;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariantHash indexed;
    if (!Quillet::indexJsonObject(text, &indexed))
        return 0;
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    check(doc.isObject());
    const QVariantHash converted = Quillet::jsonObjectToHash(doc.object());
    check(indexed.size() == converted.size());
    for (auto it = converted.cbegin(); it != converted.cend(); ++it)
        check(indexed.contains(it.key()) && deep(indexed.value(it.key())) == deep(it.value()));
    for (const Quillet::Template &t : templates()) {
        Quillet::Context fromIndex(indexed);
        Quillet::Context fromTree(converted);
        check(t->render(&fromIndex) == t->render(&fromTree));
    }
    return 0;
}
