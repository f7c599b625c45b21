// Fuzz target: parses arbitrary text as a filter expression and as a variable, and resolves what parses.
#include "fuzzsetup.h"

#include <quillet/exception.h>
#include <quillet/filterexpression.h>
#include <quillet/parser.h>
#include <quillet/template.h>
#include <quillet/variable.h>

// Runs each input through two independent parsers against the same fixed context values. The
// template and parser that expressions need are created on the first call and kept for the whole
// process, while the context is new for each input. Quillet exceptions are an expected outcome and
// end only their own block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Quillet::TemplateImpl *owner = new Quillet::TemplateImpl(fuzz::engine());
    static Quillet::Parser *parser = new Quillet::Parser({}, owner);

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    Quillet::Context context(fuzz::fixedValues());
    try {
        const Quillet::FilterExpression fe(text, parser);
        (void)fe.resolve(&context);
        (void)fe.isTrue(&context);
        (void)fe.toList(&context);
    } catch (const Quillet::Exception &) {
    }
    // A separate block, so text rejected as an expression is still tried as a variable.
    try {
        const Quillet::Variable v(text);
        (void)v.resolve(&context);
    } catch (const Quillet::Exception &) {
    }
    return 0;
}
