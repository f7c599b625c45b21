// Fuzz target: renders a fixed set of templates against an arbitrary JSON context.
#include "fuzzsetup.h"
#include "jsoncontext.h"

#include <quillet/template.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    const QVariantHash values = Quillet::jsonObjectToHash(doc.object());
    for (const Quillet::Template &t : fuzz::jsonContextTemplatesCompiled()) {
        Quillet::Context context(values);
        (void)t->render(&context);
    }
    return 0;
}
