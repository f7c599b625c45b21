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

void check(bool ok)
{
    // Unlike assert(), abort() still fires in builds with NDEBUG, and libFuzzer reports it as a
    // crash.
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariantHash indexed;
    // A refusal ends the run as a pass, even for text QJsonDocument would parse; only accepted
    // text is compared.
    if (!Quillet::indexJsonObject(text, &indexed))
        return 0;
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    check(doc.isObject());
    const QVariantHash converted = Quillet::jsonObjectToHash(doc.object());
    // Equal sizes let the loop run one way: with each converted key found in indexed, no extra key
    // can remain there.
    check(indexed.size() == converted.size());
    for (auto it = converted.cbegin(); it != converted.cend(); ++it) {
        check(indexed.contains(it.key()));
        check(fuzz::deepTemplateValue(indexed.value(it.key())) == fuzz::deepTemplateValue(it.value()));
    }
    for (const Quillet::Template &t : fuzz::jsonContextTemplatesCompiled()) {
        // Fresh contexts for each template keep anything one render leaves behind out of the next
        // comparison.
        Quillet::Context fromIndex(indexed);
        Quillet::Context fromTree(converted);
        check(t->render(&fromIndex) == t->render(&fromTree));
    }
    return 0;
}
