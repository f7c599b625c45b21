// Command-line parsing of quillet-render with QCommandLineParser.
#include "renderoptions.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTextStream>

#include <quillet/util.h>

#include <cstdio>
#include <utility>

namespace
{

// Turns the command line of the tool into one options structure, or into an exit status when the
// run ends here. Options are described first, then parsed together, then copied and cross-checked
// in a fixed order, so the first broken rule is the one reported. Every failure goes through one
// helper that writes the message to standard error and hands back the usage status, which lets a
// check report and leave in a single return statement. Values given for the context pass through a
// second helper that decides between JSON and plain text. The code reads no template or context
// file; of the file system it tests just the template directories.
int usageError(const QString &message)
{
    // The stream is a temporary, so it is destroyed, and its buffer flushed, at the end of this
    // statement, before the caller can go on to exit.
    QTextStream(stderr) << "quillet-render: " << message << "\n"
                        << "Try 'quillet-render --help' for more information.\n";
    return ExitUsage;
}

// A --define value is JSON when it parses as one value (42, true, null, [1, 2], {"a": 1}), else plain text.
// Wrapping it in an array lets scalars parse too; a list like "1, 2" gives two elements and stays text.
QVariant defineValue(const QString &text)
{
    QJsonParseError error;
    // For 42 the parser sees [42], for abc it sees [abc], which is an error and leaves the text as
    // it is. A quoted "42" becomes the string 42 without its quotes, so a digit string can be
    // forced this way too.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + text.toUtf8() + ']', &error);
    // The size test also covers empty text: it gives [], which parses without error but has no
    // element, so NAME= ends up as an empty string and first() is not called on an empty array.
    if (error.error == QJsonParseError::NoError && doc.array().size() == 1)
        return Quillet::templateValue(QVariant(doc.array().first()));
    return text;
}

// Printed after the parser's own help text. The status numbers are written out by hand, so they
// have to be kept in step with ExitStatus in the header.
const char helpEpilogue[] =
    "\nExit statuses:\n"
    "  0  rendered (or --help, --version)\n"
    "  1  the template failed to compile or to render, or a limit stopped the render; --check: a problem was found\n"
    "  2  usage error (bad option or argument, missing template directory)\n"
    "  3  a file could not be read or written, or the context is not a JSON object\n"
    "\nExamples:\n"
    "  quillet-render -d templates -c data.json index.html > index.out.html\n"
    "  quillet-render -e '{{ n|add:1 }} {{ name|upper }}' -D n=41 -D name='<World>'\n"
    "  quillet-render -d templates --max-output 1000000 --timeout 2 page.html\n"
    "  quillet-render --watch -d templates -c data.json -o index.out.html index.html\n";

} // namespace

// The arguments must start with the program name, as QCommandLineParser::parse() expects. Pass a
// freshly constructed structure: the context index mode, the repeat count and the limits are
// written only when their option is given, and defines are added to what is there, so old values
// would survive. After a usage error the structure may be partly filled and should not be used.
int parseRenderOptions(const QStringList &arguments, RenderOptions *options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders a template to standard output.\n"
        "NAME is loaded by name from the template directories; with --string the text is compiled instead."));
    // The help and version options are registered by these calls themselves; the options below are
    // plain objects until addOptions() or addOption() takes them.
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    // The third argument, the value name, is what makes an option take a value; options built
    // without one are flags, and just their presence is tested. Of two names the short one comes
    // first, which the error messages further down rely on when they pick a name.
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
                                          QStringLiteral("Add a value to the context: JSON if VALUE parses as JSON, "
                                                         "else a string (repeatable)."),
                                          QStringLiteral("NAME=VALUE"));
    const QCommandLineOption defineStringOption(QStringLiteral("define-string"),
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
                                          QStringLiteral("Search tag libraries in DIR first: a root holding orbit6/quillet/, "
                                                         "or the directory of the libraries itself (repeatable)."),
                                          QStringLiteral("DIR"));
    const QCommandLineOption libraryOption({QStringLiteral("l"), QStringLiteral("library")},
                                           QStringLiteral("Add a default tag library (repeatable)."),
                                           QStringLiteral("NAME"));
    const QCommandLineOption scriptsOption(QStringLiteral("scripts"),
                                           QStringLiteral("Enable script tag libraries (.qs files)."));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Write the output to FILE, only when rendering succeeds."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption indexContextOption(
        QStringLiteral("index-context"),
        QStringLiteral("Keep the context in its JSON text, with a small index, and read it where the templates use "
                       "it: 'auto' (the default) for files of 4 MB or more, 'always' or 'never'. It takes about "
                       "twice the file's size in memory instead of about fifteen times, and lookups take longer."),
        QStringLiteral("WHEN"));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"),
                                          QStringLiteral("With --timing: number of timed renders."),
                                          QStringLiteral("N"));
    const QCommandLineOption timingOption(QStringLiteral("timing"),
                                          QStringLiteral("Measure compile and render times; figures go to standard error."));
    // Rendering templates from authors who are not trusted.
    const QCommandLineOption untrustedOption(
        QStringLiteral("untrusted"),
        QStringLiteral("The template's author is not trusted: no script libraries, {% load %} only of "
                       "quillet_i18ntags and the default libraries, templates only from the template directories, "
                       "and at most 10000000 characters of output, 1000000 loop iterations, 10000000 rendered "
                       "nodes and 10 seconds per render."));
    // Watching.
    const QCommandLineOption watchOption(QStringLiteral("watch"),
                                         QStringLiteral("Render again whenever a template file it read or the context "
                                                        "file changes, until interrupted."));
    // Each option has to be registered before parse(), or the parser would reject it as unknown.
    // The order of registration is also the order in which the help text lists them.
    parser.addOptions({dirOption, themeOption, stringOption, contextOption, defineOption, defineStringOption,
                       noAutoescapeOption,
                       smartTrimOption, localeOption, translationsOption, prefixOption, pluginOption, libraryOption,
                       scriptsOption, outputOption, indexContextOption, repeatOption, timingOption});
    // Render limits: a render that passes one stops with exit status 1 and its message.
    const QCommandLineOption maxOutputOption(QStringLiteral("max-output"),
                                             QStringLiteral("Stop the render after N characters of output."),
                                             QStringLiteral("N"));
    const QCommandLineOption maxIterationsOption(QStringLiteral("max-iterations"),
                                                 QStringLiteral("Stop the render after N loop iterations in all."),
                                                 QStringLiteral("N"));
    const QCommandLineOption maxNodesOption(QStringLiteral("max-nodes"),
                                            QStringLiteral("Stop the render after N rendered nodes."), QStringLiteral("N"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Stop the render after SECONDS (a decimal number), "
                                                          "script calls included."),
                                           QStringLiteral("SECONDS"));
    parser.addOptions({maxOutputOption, maxIterationsOption, maxNodesOption, timeoutOption});
    parser.addOption(untrustedOption);
    parser.addOption(watchOption);

    // Undefined lookups and the template checker.
    const QCommandLineOption strictOption(QStringLiteral("strict"),
                                          QStringLiteral("Fail the render at a variable that finds nothing."));
    const QCommandLineOption reportOption(QStringLiteral("report-undefined"),
                                          QStringLiteral("List variables that found nothing on standard error, "
                                                         "as NAME:LINE:COLUMN: lines."));
    const QCommandLineOption checkOption(QStringLiteral("check"),
                                         QStringLiteral("Check NAME... without rendering: problems, variables read, "
                                                        "libraries, tags and filters; with -c, what the data lacks."));
    const QCommandLineOption formatOption(QStringLiteral("format"),
                                          QStringLiteral("With --check: text (default) or json."),
                                          QStringLiteral("FORMAT"));
    parser.addOptions({strictOption, reportOption, checkOption, formatOption});
    // This just documents NAME in the help text. The parser does not enforce how many positional
    // arguments there are, so the count is checked by hand below.
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("The template to render."));

    // parse() is used rather than process() because process() would print and end the program by
    // itself, while here the caller decides what to do with the status. Unknown options and
    // missing values are caught here, even when --help is also given.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help and version are answered before the other checks, so they work without a template name
    // or an existing template directory. With both given, help wins.
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << parser.helpText() << helpEpilogue;
        return ExitOk;
    }
    if (parser.isSet(versionOption)) {
        QTextStream(stdout) << "quillet-render " << QStringLiteral(QUILLET_VERSION_STRING) << "\n";
        return ExitOk;
    }

    // Not const, because --check shortens the list below.
    QStringList positional = parser.positionalArguments();
    options->fromString = parser.isSet(stringOption);
    options->strict = parser.isSet(strictOption);
    options->reportUndefined = parser.isSet(reportOption);
    options->check = parser.isSet(checkOption);
    // The value is empty when the option is absent, and the tests below treat an empty format as
    // not given, so text output stays the default.
    const QString format = parser.value(formatOption);
    if (!format.isEmpty() && format != QLatin1String("text") && format != QLatin1String("json"))
        return usageError(QStringLiteral("--format expects text or json: %1").arg(format));
    if (!format.isEmpty() && !options->check)
        return usageError(QStringLiteral("--format goes with --check"));
    options->jsonFormat = format == QLatin1String("json");
    // Strict mode fails the render at a variable that finds nothing, while the report lists such
    // variables, so the two ask for different outcomes of the same event.
    if (options->strict && options->reportUndefined)
        return usageError(QStringLiteral("--strict and --report-undefined exclude each other"));
    if (options->check && (options->strict || options->reportUndefined || parser.isSet(timingOption)))
        return usageError(QStringLiteral("--check renders nothing: no --strict, --report-undefined or --timing"));
    // With --check several names are allowed. The full list is kept for the checker and then cut
    // to its first entry, so the single-name code below accepts it: for a.html b.html, checkNames
    // holds both and name becomes a.html. Without the cut, the second name would be refused as too
    // many arguments.
    if (options->check && !options->fromString) {
        if (positional.isEmpty())
            return usageError(QStringLiteral("missing template NAME"));
        options->checkNames = positional;
        positional = positional.mid(0, 1);
    }
    if (options->fromString) {
        options->text = parser.value(stringOption);
        if (positional.size() > 1)
            return usageError(QStringLiteral("too many arguments"));
        // With --string the positional argument is optional and merely names the text; value()
        // supplies the fallback when the list is empty.
        options->name = positional.value(0, QStringLiteral("<string>"));
    } else {
        if (positional.isEmpty())
            return usageError(QStringLiteral("missing template NAME"));
        if (positional.size() > 1)
            return usageError(QStringLiteral("too many arguments"));
        options->name = positional.first();
    }

    // Repeated options keep the order of the command line.
    options->templateDirs = parser.values(dirOption);
    if (options->templateDirs.isEmpty())
        options->templateDirs << QDir::currentPath();
    // A mistyped directory would otherwise only show as "Template not found" for every name.
    for (const QString &dir : std::as_const(options->templateDirs)) {
        // Relative paths are resolved against the current directory. An existing path that is a
        // file is refused as well.
        if (!QFileInfo(dir).isDir())
            return usageError(QStringLiteral("template directory not found: %1").arg(dir));
    }
    options->theme = parser.value(themeOption);
    options->contextFile = parser.value(contextOption);
    // For auto, as for an absent option, nothing is assigned and the structure's default of Auto
    // stands.
    if (parser.isSet(indexContextOption)) {
        const QString when = parser.value(indexContextOption);
        if (when == QLatin1String("always"))
            options->contextIndex = RenderOptions::ContextIndex::Always;
        else if (when == QLatin1String("never"))
            options->contextIndex = RenderOptions::ContextIndex::Never;
        else if (when != QLatin1String("auto"))
            return usageError(QStringLiteral("--index-context expects auto, always or never: %1").arg(when));
    }
    // All --define values are inserted before any --define-string value, whatever their order on
    // the command line, and a later insert replaces an earlier one. So --define-string n=1 -D n=2
    // leaves n as the string 1. Within one option the last value for a name wins.
    for (const QCommandLineOption *option : {&defineOption, &defineStringOption}) {
        const bool asJson = option == &defineOption;
        for (const QString &define : parser.values(*option)) {
            // The split is at the first equals sign, so the value may contain more of them: a=b=c
            // gives the name a and the value b=c.
            const qsizetype eq = define.indexOf(QLatin1Char('='));
            // A result of -1 means no equals sign, 0 means an empty name; both are refused, while
            // an empty value is accepted. constLast() picks the long name, define rather than D,
            // to suit the two dashes in the message. Passing both strings to one arg() call keeps
            // a %1 typed by the user from being replaced in turn.
            if (eq <= 0)
                return usageError(QStringLiteral("--%1 expects NAME=VALUE: %2").arg(option->names().constLast(), define));
            const QString value = define.mid(eq + 1);
            options->defines.insert(define.left(eq), asJson ? defineValue(value) : QVariant(value));
        }
    }
    // The option switches escaping off, so the flag is inverted here.
    options->autoescape = !parser.isSet(noAutoescapeOption);
    options->smartTrim = parser.isSet(smartTrimOption);
    options->locale = parser.value(localeOption);
    options->translationsDir = parser.value(translationsOption);
    options->translationPrefix = parser.value(prefixOption);
    options->pluginPaths = parser.values(pluginOption);
    options->libraries = parser.values(libraryOption);
    // Added after the names given with --library, so the script library comes last in the list.
    if (parser.isSet(scriptsOption))
        options->libraries << QStringLiteral("quillet_scriptabletags");
    options->outputFile = parser.value(outputOption);
    options->timing = parser.isSet(timingOption);
    // Left at the structure's default when absent, which the timing step below tells apart from a
    // given count, since a given count is at least 1. Text that is no integer, or one too large
    // for int, clears ok.
    if (parser.isSet(repeatOption)) {
        bool ok = false;
        options->repeat = parser.value(repeatOption).toInt(&ok);
        if (!ok || options->repeat < 1)
            return usageError(QStringLiteral("--repeat expects a positive number: %1").arg(parser.value(repeatOption)));
    }
    // Pairs each count option with the setter that takes its value, so the three share one check
    // and one message. A further count limit with the same kind of setter needs just a row here,
    // besides its registration above.
    const std::pair<const QCommandLineOption *, void (Quillet::RenderLimits::*)(qint64)> counts[] = {
        {&maxOutputOption, &Quillet::RenderLimits::setMaxOutput},
        {&maxIterationsOption, &Quillet::RenderLimits::setMaxLoopIterations},
        {&maxNodesOption, &Quillet::RenderLimits::setMaxNodes}};
    for (const auto &[option, set] : counts) {
        // An absent option leaves its limit as the RenderLimits object set it up, instead of
        // writing a zero.
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        // Numbers beyond 64 bits clear ok and are refused rather than wrapped; zero passes.
        const qint64 value = parser.value(*option).toLongLong(&ok);
        if (!ok || value < 0) {
            return usageError(QStringLiteral("--%1 expects a number of 0 or more: %2")
                                  .arg(option->names().constFirst(), parser.value(*option)));
        }
        (options->limits.*set)(value);
    }
    if (parser.isSet(timeoutOption)) {
        bool ok = false;
        // The check below is written as !(seconds >= 0) so that it also refuses NaN, for which
        // seconds < 0 would be false. Infinity fails the upper bound.
        const double seconds = parser.value(timeoutOption).toDouble(&ok);
        // Up to about 24 days, so that the milliseconds stay well inside their range.
        if (!ok || !(seconds >= 0) || seconds > 2e6)
            return usageError(QStringLiteral("--timeout expects seconds from 0 to 2000000: %1").arg(parser.value(timeoutOption)));
        // The cast cuts off the fraction, so adding 0.5 first rounds to the nearest millisecond:
        // 1.0006 seconds becomes 1001.1 and then 1001, where the cast alone would give 1000. At
        // the upper bound the result is 2000000000 milliseconds.
        options->limits.setTimeout(std::chrono::milliseconds(qint64(seconds * 1000 + 0.5)));
    }
    // Checking inline text yields a list of one, the name chosen above, so the checker finds its
    // names in the same field in both modes.
    if (options->check && options->fromString)
        options->checkNames = QStringList{options->name};
    // Timing without --repeat measures one render. This has to follow the parsing of --repeat,
    // which would otherwise be unable to tell a default from a given count.
    if (options->timing && options->repeat < 1)
        options->repeat = 1;
    options->untrusted = parser.isSet(untrustedOption);
    // The contradiction is reported instead of letting one option quietly override the other.
    if (options->untrusted && parser.isSet(scriptsOption))
        return usageError(QStringLiteral("--untrusted runs no script libraries: leave out --scripts"));
    // Watching.
    options->watch = parser.isSet(watchOption);
    if (options->watch && options->timing)
        return usageError(QStringLiteral("--watch and --timing do not go together"));
    // Standard input can be consumed just once, so there would be nothing left to read for a
    // second render.
    if (options->watch && options->contextFile == QLatin1String("-"))
        return usageError(QStringLiteral("--watch reads the context file again on change: not standard input"));
    if (options->timing && options->fromString)
        return usageError(QStringLiteral("--timing measures templates loaded by name, not --string"));
    // Outside the range of ExitStatus, whose values start at 0, so it cannot be mistaken for the
    // ExitOk returned after --help.
    return -1;
}
