// Compile-time benchmark: a fresh engine compiling a folder of templates, and compile time against template size.
// Prints figures; run a Release build. With --template FILE the scaling uses that text, else a generated one.
#include "../common/mediantime.h"

#include <quillet/engine.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Quillet;

namespace
{

// A section of everything the parser meets most: conditions with every operator, loops with an empty branch,
// with, firstof, spaceless, autoescape, comments and filter chains. Self-contained, so copies concatenate.
QString generatedTemplate(int sections)
{
    // Each section carries its own number in the id, the comment, a comparison, a string literal
    // and a filter argument, so no two sections of one template have the same text: section 7 has
    // "count > 7", name == "x7" and add:7. A count of zero gives an empty text.
    QString text;
    for (int i = 0; i < sections; ++i) {
        const QString n = QString::number(i);
        text += QStringLiteral("<section id=\"s") + n + QStringLiteral("\">\n{# section ") + n + QStringLiteral(" #}\n")
            + QStringLiteral("{% if flags.a and not flags.b or count > ") + n
            + QStringLiteral(" %}<p>{{ title|upper }}</p>{% elif name == \"x") + n
            + QStringLiteral("\" %}{{ name|default:\"none\"|truncatewords:3 }}{% else %}-{% endif %}\n")
            + QStringLiteral("{% for item in items %}<li>{{ forloop.counter }} {{ item.name|lower }}</li>"
                             "{% empty %}<li>none</li>{% endfor %}\n")
            + QStringLiteral("{% with total=count %}{{ total|add:") + n + QStringLiteral(" }}{% endwith %}\n")
            + QStringLiteral("{% firstof missing name \"fallback\" %}{% spaceless %} <b> x </b> {% endspaceless %}\n")
            + QStringLiteral("{% autoescape off %}{{ html }}{% endautoescape %}{% comment %}gone{% endcomment %}\n")
            + QStringLiteral("{% if \"a\" in tags and count >= 2 and count != 3 %}tagged{% endif %}</section>\n");
    }
    return text;
}

// Lists the files at every depth as paths relative to dir, the form in which compileFolderOnce
// asks the loader for them. QDirIterator promises no order, so the names are sorted: each trial
// then compiles in the same order, and a failure is reported for the same file from run to run. No
// suffix is filtered out, so whatever lies in the folder is compiled as a template.
QStringList templateNames(const QString &dir)
{
    QStringList names;
    const QDir base(dir);
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << base.relativeFilePath(it.next());
    names.sort();
    return names;
}

// One trial as applications start: a fresh engine with the default libraries and a file loader, no cache.
bool compileFolderOnce(const QString &dir, const QStringList &names)
{
    // The engine is local, so its setup and its end are part of the trial, as is reading the files
    // through the loader.
    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    auto loader = QSharedPointer<FileSystemTemplateLoader>::create();
    loader->setTemplateDirs({dir});
    engine.addTemplateLoader(loader);
    for (const QString &name : names) {
        const Template t = engine.loadByName(name);
        // Stops at the first template that fails. The trial is then shorter than a full one, which
        // does no harm because main prints no figure once a trial has returned false.
        if (t->error() != NoError) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(t->errorString()));
            return false;
        }
    }
    return true;
}

// The first trial loads the plug-ins, which later trials find loaded; the two are apart so that a profiler
// can collect the steady trials alone (callgrind --toggle-collect='*::compileFolder(*').
Q_NEVER_INLINE bool firstCompileFolder(const QString &dir, const QStringList &names)
{
    return compileFolderOnce(dir, names);
}

// Does the same work as firstCompileFolder under a name of its own; if it were inlined, the
// profiler pattern above would find no function to match.
Q_NEVER_INLINE bool compileFolder(const QString &dir, const QStringList &names)
{
    return compileFolderOnce(dir, names);
}

// Takes the engine from the caller, so its setup stays out of the scaling figures. The template
// handle is dropped on return, inside the timed call.
Q_NEVER_INLINE bool compileText(const Engine &engine, const QString &text)
{
    const Template t = engine.newTemplate(text, QStringLiteral("scaling"));
    if (t->error() != NoError) {
        std::fprintf(stderr, "scaling: %s\n", qPrintable(t->errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Compile every file of DIR per trial."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption templateOption(QStringLiteral("template"),
                                            QStringLiteral("Scale this template (default: a generated one)."),
                                            QStringLiteral("FILE"));
    const QCommandLineOption trialsOption(QStringLiteral("trials"), QStringLiteral("Trials per figure (default 21)."),
                                          QStringLiteral("N"), QStringLiteral("21"));
    const QCommandLineOption copiesOption(QStringLiteral("copies"),
                                          QStringLiteral("Sizes to compile, as copies of the template (default 1,4,16)."),
                                          QStringLiteral("LIST"), QStringLiteral("1,4,16"));
    parser.addOptions({dirOption, templateOption, trialsOption, copiesOption});
    parser.process(app);
    // Text that is not a number becomes 0 in toInt, and like 0 or a negative number it then counts
    // as one trial.
    const int trials = qMax(1, parser.value(trialsOption).toInt());

    if (parser.isSet(dirOption)) {
        const QString dir = parser.value(dirOption);
        const QStringList names = templateNames(dir);
        // Runs outside medianNs, so the cost of loading the plug-ins is not among the samples, but
        // its result still counts towards ok.
        bool ok = firstCompileFolder(dir, names);
        // The call stands to the left of && so that it runs in every trial. With ok first, one
        // failure would skip the remaining compilations and leave samples that time nothing.
        const qint64 ns = medianNs(trials, [&]() { ok = compileFolder(dir, names) && ok; });
        if (!ok)
            return 1;
        std::printf("folder %s: %lld files, fresh engine per trial: compile_ns_median=%lld\n", qPrintable(dir),
                    static_cast<long long>(names.size()), static_cast<long long>(ns));
        // The scaling table only when asked for as well.
        if (!parser.isSet(templateOption) && !parser.isSet(copiesOption))
            return 0;
    }

    // The text that one copy stands for in the table below.
    QString unit;
    if (parser.isSet(templateOption)) {
        QFile file(parser.value(templateOption));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            return 1;
        }
        unit = QString::fromUtf8(file.readAll());
    } else {
        // With the default copies of 1, 4 and 16 this makes templates of 200, 800 and 3200
        // sections.
        unit = generatedTemplate(200);
    }

    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    // Compiles once untimed, so that first-use costs of this engine do not fall on the first row,
    // and a template with an error ends the program before the table header is printed.
    if (!compileText(engine, unit))
        return 1;
    std::printf("%-8s %10s %14s %12s %10s\n", "copies", "KiB", "compile_ns", "ns/KiB", "vs first");
    double perKiBOne = 0;
    // Empty parts are skipped, so "1,,4" gives two rows. The rows follow the order of the list,
    // and the first one is the reference for the last column.
    for (const QString &item : parser.value(copiesOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int copies = qMax(1, item.toInt());
        const QString text = unit.repeated(copies);
        bool ok = true;
        const qint64 ns = medianNs(trials, [&]() { ok = compileText(engine, text) && ok; });
        if (!ok)
            return 1;
        // The size is counted in UTF-8 bytes, not in the UTF-16 units that QString::size() gives.
        const double kib = double(text.toUtf8().size()) / 1024.0;
        const double perKiB = double(ns) / kib;
        // Zero means that no row has been measured yet. For example, 5,000,000 ns for 100 KiB sets
        // 50,000 ns/KiB; a later row of 24,000,000 ns for 400 KiB has 60,000 and prints 1.20x.
        // Compile time that grows linearly with size stays near 1.00x.
        if (perKiBOne == 0)
            perKiBOne = perKiB;
        std::printf("%-8d %10.1f %14lld %12.0f %9.2fx\n", copies, kib, static_cast<long long>(ns), perKiB,
                    perKiB / perKiBOne);
    }
    return 0;
}
