// Fuzz target: the file-system loader with arbitrary names over a temporary tree; no read may leave the tree.
#include "fuzzsetup.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::LoaderTree tree;
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const char *fault = tree.check(name, fuzz::engine())) {
        std::fputs(fault, stderr);
        std::abort();
    }
    return 0;
}
