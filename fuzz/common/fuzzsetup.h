// Shared set-up of the fuzz targets: an application object, an engine with the standard libraries, a context.
#ifndef QUILLET_FUZZSETUP_H
#define QUILLET_FUZZSETUP_H

#include <quillet/context.h>
#include <quillet/engine.h>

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

// An engine over the build's standard libraries, with the i18n tags as a default too.
inline Quillet::Engine *engine()
{
    application();
    static Quillet::Engine *e = [] {
        auto *engine = new Quillet::Engine;
        engine->addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
        engine->addDefaultLibrary(QStringLiteral("quillet_i18ntags"));
        return engine;
    }();
    return e;
}

// A fixed set of values of the kinds applications pass in.
inline QVariantHash fixedValues()
{
    static QObject *object = [] {
        auto *o = new QObject;
        o->setObjectName(QStringLiteral("obj<&>"));
        o->setProperty("dyn", 42);
        new QObject(o);
        return o;
    }();
    QVariantHash user{{QStringLiteral("name"), QStringLiteral("Ann <b>")},
                      {QStringLiteral("age"), 33},
                      {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), QStringLiteral("b&c")}}};
    QVariantList rows;
    for (int i = 0; i < 3; ++i)
        rows << QVariantHash{{QStringLiteral("id"), i}, {QStringLiteral("user"), user}, {QStringLiteral("score"), i * 1.5}};
    return {{QStringLiteral("name"), QStringLiteral("<World> & 'you'")},
            {QStringLiteral("n"), 7},
            {QStringLiteral("neg"), -3},
            {QStringLiteral("pi"), 3.14159},
            {QStringLiteral("yes"), true},
            {QStringLiteral("empty"), QString()},
            {QStringLiteral("list"), QVariantList{1, 2, 3}},
            {QStringLiteral("strings"), QStringList{QStringLiteral("x"), QStringLiteral("y")}},
            {QStringLiteral("user"), user},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("obj"), QVariant::fromValue(object)},
            {QStringLiteral("nested"), QVariantList{QVariantList{QVariantList{1}}, QVariantHash{}}}};
}

} // namespace fuzz

#endif
