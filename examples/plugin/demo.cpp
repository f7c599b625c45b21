// example-plugin-demo: renders a template with the repeat tag and the reverse filter of quillet_exampletags.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/template.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    Quillet::Engine engine;
    // The standard libraries of the installation this demo was built against.
    // The engine also searches the library directory chosen when Quillet was
    // configured, which is not where a relocated installation lives.
    engine.addPluginPath(QStringLiteral(QUILLET_INSTALLED_PLUGIN_PATH));
    // This project's own plug-in: <path>/orbit6/quillet/quillet_exampletags.so.
    engine.addPluginPath(QStringLiteral(EXAMPLE_PLUGIN_PATH));

    // The library is loaded by the template itself; an application that wants
    // it in every template calls engine.addDefaultLibrary() instead.
    const Quillet::Template t = engine.newTemplate(
        QStringLiteral("{% load quillet_exampletags %}"
                       "{% repeat 3 as i %}{{ i }}. {{ word|reverse }}\n{% endrepeat %}"
                       "{{ items|reverse|join:\", \" }}\n"
                       "{{ markup|reverse }}\n"),
        QStringLiteral("demo"));
    if (t->error() != Quillet::NoError) {
        err << "example-plugin-demo: " << t->errorString() << Qt::endl;
        return 1;
    }

    Quillet::Context context;
    context.insert(QStringLiteral("word"), QStringLiteral("Quillet"));
    context.insert(QStringLiteral("items"), QVariantList{1, 2, 3});
    context.insert(QStringLiteral("markup"), QStringLiteral("<b>"));

    const QString output = t->render(&context);
    if (t->error() != Quillet::NoError) {
        err << "example-plugin-demo: " << t->errorString() << Qt::endl;
        return 1;
    }
    out << output;
    return 0;
}
