// Command-line parsing of quillet-render with QCommandLineParser.
#include "renderoptions.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QTextStream>

#include <cstdio>

namespace
{

int usageError(const QString &message)
{
    QTextStream(stderr) << "quillet-render: " << message << "\n"
                        << "Try 'quillet-render --help' for more information.\n";
    return ExitUsage;
}

} // namespace

int parseRenderOptions(const QStringList &arguments, RenderOptions *options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders a template to standard output.\n"
        "NAME is loaded by name from the template directories; with --string the text is compiled instead."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption dirOption({QStringLiteral("d"), QStringLiteral("template-dir")},
                                       QStringLiteral("Template directory (repeatable; default: the current directory)."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("Theme sub-directory."),
                                         QStringLiteral("NAME"));
    const QCommandLineOption stringOption({QStringLiteral("e"), QStringLiteral("string")},
                                          QStringLiteral("Compile TEXT instead of loading NAME."),
                                          QStringLiteral("TEXT"));
    const QCommandLineOption contextOption({QStringLiteral("c"), QStringLiteral("context")},
                                           QStringLiteral("Read the context from a JSON object file ('-' for standard input)."),
                                           QStringLiteral("FILE"));
    const QCommandLineOption defineOption({QStringLiteral("D"), QStringLiteral("define")},
                                          QStringLiteral("Add a string value to the context (repeatable)."),
                                          QStringLiteral("NAME=VALUE"));
    const QCommandLineOption noAutoescapeOption(QStringLiteral("no-autoescape"),
                                                QStringLiteral("Do not HTML-escape values."));
    const QCommandLineOption smartTrimOption(QStringLiteral("smart-trim"),
                                             QStringLiteral("Drop the line break before a tag alone on its line."));
    const QCommandLineOption localeOption(QStringLiteral("locale"),
                                          QStringLiteral("Localize with Qt's locale NAME (e.g. de_DE)."),
                                          QStringLiteral("NAME"));
    const QCommandLineOption translationsOption(QStringLiteral("translations"),
                                                QStringLiteral("Directory of the application's translation files."),
                                                QStringLiteral("DIR"));
    const QCommandLineOption prefixOption(QStringLiteral("translation-prefix"),
                                          QStringLiteral("File name prefix of the application's translation files."),
                                          QStringLiteral("P"));
    const QCommandLineOption pluginOption({QStringLiteral("p"), QStringLiteral("plugin-path")},
                                          QStringLiteral("Search tag libraries here first (repeatable)."),
                                          QStringLiteral("DIR"));
    const QCommandLineOption libraryOption({QStringLiteral("l"), QStringLiteral("library")},
                                           QStringLiteral("Add a default tag library (repeatable)."),
                                           QStringLiteral("NAME"));
    const QCommandLineOption scriptsOption(QStringLiteral("scripts"),
                                           QStringLiteral("Enable script tag libraries (.qs files)."));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Write the output to FILE, only when rendering succeeds."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"),
                                          QStringLiteral("With --timing: number of timed renders."),
                                          QStringLiteral("N"));
    const QCommandLineOption timingOption(QStringLiteral("timing"),
                                          QStringLiteral("Measure compile and render times; figures go to standard error."));
    parser.addOptions({dirOption, themeOption, stringOption, contextOption, defineOption, noAutoescapeOption,
                       smartTrimOption, localeOption, translationsOption, prefixOption, pluginOption, libraryOption,
                       scriptsOption, outputOption, repeatOption, timingOption});
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("The template to render."));

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << parser.helpText();
        return ExitOk;
    }
    if (parser.isSet(versionOption)) {
        QTextStream(stdout) << "quillet-render " << QStringLiteral(QUILLET_VERSION_STRING) << "\n";
        return ExitOk;
    }

    const QStringList positional = parser.positionalArguments();
    options->fromString = parser.isSet(stringOption);
    if (options->fromString) {
        options->text = parser.value(stringOption);
        if (positional.size() > 1)
            return usageError(QStringLiteral("too many arguments"));
        options->name = positional.value(0, QStringLiteral("<string>"));
    } else {
        if (positional.isEmpty())
            return usageError(QStringLiteral("missing template NAME"));
        if (positional.size() > 1)
            return usageError(QStringLiteral("too many arguments"));
        options->name = positional.first();
    }

    options->templateDirs = parser.values(dirOption);
    if (options->templateDirs.isEmpty())
        options->templateDirs << QDir::currentPath();
    options->theme = parser.value(themeOption);
    options->contextFile = parser.value(contextOption);
    for (const QString &define : parser.values(defineOption)) {
        const qsizetype eq = define.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return usageError(QStringLiteral("--define expects NAME=VALUE: %1").arg(define));
        options->defines.insert(define.left(eq), define.mid(eq + 1));
    }
    options->autoescape = !parser.isSet(noAutoescapeOption);
    options->smartTrim = parser.isSet(smartTrimOption);
    options->locale = parser.value(localeOption);
    options->translationsDir = parser.value(translationsOption);
    options->translationPrefix = parser.value(prefixOption);
    options->pluginPaths = parser.values(pluginOption);
    options->libraries = parser.values(libraryOption);
    if (parser.isSet(scriptsOption))
        options->libraries << QStringLiteral("quillet_scriptabletags");
    options->outputFile = parser.value(outputOption);
    options->timing = parser.isSet(timingOption);
    if (parser.isSet(repeatOption)) {
        bool ok = false;
        options->repeat = parser.value(repeatOption).toInt(&ok);
        if (!ok || options->repeat < 1)
            return usageError(QStringLiteral("--repeat expects a positive number: %1").arg(parser.value(repeatOption)));
    }
    if (options->timing && options->repeat < 1)
        options->repeat = 1;
    if (options->timing && options->fromString)
        return usageError(QStringLiteral("--timing measures templates loaded by name, not --string"));
    return -1;
}
