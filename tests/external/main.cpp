// Checks that the installed package compiles, links and runs from an outside project:
// an engine finds the installed standard libraries by itself, and this project's own tag
// library plug-in, and renders templates through them.
#include <quillet/quillet.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTextStream>

using namespace Quillet;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // The installation in use: the command-line prefix, else the package's own.
    QString installedPluginDir = QStringLiteral(INSTALLED_PLUGIN_DIR);
    if (argc > 1)
        installedPluginDir = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/lib/orbit6/quillet");

    // No path to the installation is given: the engine knows where its library lies.
    Engine engine;
    engine.addPluginPath(QStringLiteral(EXTERNAL_PLUGIN_PATH));
    // Keep the default libraries that came with the installation only.
    const QDir installed(installedPluginDir);
    for (const QString &name : engine.defaultLibraries()) {
        if (installed.entryList({name + QLatin1Char('*')}, QDir::Files).isEmpty())
            engine.removeDefaultLibrary(name);
    }
    engine.addDefaultLibrary(QStringLiteral("external_tags"));

    auto loader = QSharedPointer<InMemoryTemplateLoader>::create();
    loader->setTemplate(QStringLiteral("page"), QStringLiteral("{% repeat n %}[{{ word|shout }}]{% endrepeat %}"));
    engine.addTemplateLoader(loader);

    struct Case {
        Template t;
        QString expected;
    };
    const Case cases[] = {
        {engine.newTemplate(QStringLiteral("Hello {{ name|shout }}"), QStringLiteral("greeting")),
         QStringLiteral("Hello &lt;WORLD&gt;!")},
        {engine.loadByName(QStringLiteral("page")), QStringLiteral("[HI!][HI!][HI!]")},
        {engine.newTemplate(QStringLiteral("{% if n %}{{ word|upper }}{% endif %}"), QStringLiteral("standard")),
         QStringLiteral("HI")},
    };

    Context context;
    context.insert(QStringLiteral("name"), QStringLiteral("<world>"));
    context.insert(QStringLiteral("word"), QStringLiteral("hi"));
    context.insert(QStringLiteral("n"), 3);

    int failures = 0;
    for (const Case &c : cases) {
        const QString rendered = c.t->render(&context);
        if (c.t->error() != NoError || rendered != c.expected) {
            err << c.t->objectName() << ": expected \"" << c.expected << "\", got \"" << rendered << "\" ("
                << c.t->errorString() << ")" << Qt::endl;
            ++failures;
        } else {
            out << c.t->objectName() << ": " << rendered << Qt::endl;
        }
    }

    // A library the engine cannot find is reported on the template, not thrown.
    engine.addDefaultLibrary(QStringLiteral("external_missing"));
    const Template broken = engine.newTemplate(QStringLiteral("x"), QStringLiteral("broken"));
    if (broken->error() != TagSyntaxError
        || broken->errorString() != QStringLiteral("Plugin library 'external_missing' not found.")) {
        err << "missing library: got \"" << broken->errorString() << "\"" << Qt::endl;
        ++failures;
    }

    out << (failures ? "external check FAILED" : "external check passed") << Qt::endl;
    return failures ? 1 : 0;
}
