// Shared set-up of the fuzz targets: an application object, an engine with the standard libraries, a context.
#ifndef QUILLET_FUZZSETUP_H
#define QUILLET_FUZZSETUP_H

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/templateloader.h>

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
        // A few named templates, so that include and extends reach real
        // chains, loops among them included.
        auto loader = QSharedPointer<Quillet::InMemoryTemplateLoader>::create();
        loader->setTemplate(QStringLiteral("base.html"),
                            QStringLiteral("<{% block a %}A{% endblock %}|{% block b %}{{ name }}{% endblock %}>"));
        loader->setTemplate(QStringLiteral("mid.html"),
                            QStringLiteral("{% extends \"base.html\" %}{% block a %}[{{ block.super }}]{% endblock %}"));
        loader->setTemplate(QStringLiteral("inc.html"), QStringLiteral("({{ name }}{% include \"leaf.html\" %})"));
        loader->setTemplate(QStringLiteral("leaf.html"), QStringLiteral("{% for x in list %}{{ x }}{% endfor %}"));
        loader->setTemplate(QStringLiteral("self.html"), QStringLiteral("{% include \"self.html\" %}"));
        loader->setTemplate(QStringLiteral("ping.html"), QStringLiteral("{% extends \"pong.html\" %}"));
        loader->setTemplate(QStringLiteral("pong.html"), QStringLiteral("{% include \"ping.html\" %}"));
        loader->setTemplate(QStringLiteral("bad.html"), QStringLiteral("{% if %}"));
        engine->addTemplateLoader(loader);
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
