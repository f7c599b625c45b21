// Internal build macros shared by the library's private headers.
#ifndef QUILLET_GLOBAL_P_H
#define QUILLET_GLOBAL_P_H

#include <quillet/quillet_export.h>

// Internal classes are exported only in builds with tests, which drive them directly.
#ifdef QUILLET_AUTOTESTS
#define QUILLET_AUTOTEST_EXPORT QUILLET_EXPORT
#else
#define QUILLET_AUTOTEST_EXPORT
#endif

#endif
