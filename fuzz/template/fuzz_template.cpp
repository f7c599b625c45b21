// Fuzz target: compiles and renders arbitrary template text with the standard libraries and a fixed context.
#include "fuzzsetup.h"

#include <quillet/template.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Quillet::Engine *engine = fuzz::engine();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (bool smartTrim : {false, true}) {
        engine->setSmartTrimEnabled(smartTrim);
        const Quillet::Template t = engine->newTemplate(text, QStringLiteral("fuzz"));
        Quillet::Context context(fuzz::fixedValues());
        context.setAutoEscape(!smartTrim);
        (void)t->render(&context);
    }
    return 0;
}
