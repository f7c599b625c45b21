// Shared set-up of the fuzz targets: an application object and an engine with the standard libraries.
#ifndef QUILLET_FUZZSETUP_H
#define QUILLET_FUZZSETUP_H

#include "fuzzfixture.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/renderlimits.h>
#include <quillet/template.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>

#include <cstdint>
#include <cstdio>

namespace fuzz
{

inline QCoreApplication *application()
{
    static int argc = 1;
    static char name[] = "quillet-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        // Every template error is logged; silence that to keep the fuzzer fast.
        QLoggingCategory::setFilterRules(QStringLiteral("orbit.quillet*=false\n*.warning=false\n*.debug=false"));
        return new QCoreApplication(argc, argv);
    }();
    return app;
}

// An engine over the build's standard libraries (see fuzzfixture.h).
inline Quillet::Engine *engine()
{
    application();
    static Quillet::Engine *e = [] {
        auto *engine = new Quillet::Engine;
        configureEngine(engine, QStringLiteral(QUILLET_BUILD_LIB_DIR));
        // Modest budgets, so that an input that loops or nests its way to minutes of work is stopped in
        // milliseconds and the fuzzer goes on to the next one; the counts keep runs reproducible, the time
        // limit is only a backstop.
        Quillet::RenderLimits limits;
        limits.setMaxOutput(1000000);
        limits.setMaxLoopIterations(100000);
        limits.setMaxNodes(200000);
        limits.setTimeout(std::chrono::seconds(5));
        engine->setRenderLimits(limits);
        return engine;
    }();
    return e;
}

// The JSON context templates (see fuzzfixture.h), compiled once by the shared engine.
inline const QList<Quillet::Template> &jsonContextTemplatesCompiled()
{
    static const QList<Quillet::Template> all = [] {
        QList<Quillet::Template> list;
        for (const QString &text : jsonContextTemplates())
            list << engine()->newTemplate(text, QStringLiteral("fuzz"));
        return list;
    }();
    return all;
}

} // namespace fuzz

#endif
