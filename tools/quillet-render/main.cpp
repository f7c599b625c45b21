// quillet-render: renders a template from the command line, and measures compile and render times.
#include "jsoncontext.h"
#include "renderoptions.h"

#include <quillet/cachingloaderdecorator.h>
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/outputstream.h>
#include <quillet/qtlocalizer.h>
#include <quillet/renderlimits.h>
#include <quillet/templateloader.h>
#include <quillet/templatepolicy.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Quillet;

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int compileTrials = 20;
constexpr double warmupSeconds = 0.5;
constexpr int warmupRendersMin = 2;

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString errorName(Error code)
{
    switch (code) {
    case NoError: return QStringLiteral("NoError");
    case EmptyVariableError: return QStringLiteral("EmptyVariableError");
    case EmptyBlockTagError: return QStringLiteral("EmptyBlockTagError");
    case InvalidBlockTagError: return QStringLiteral("InvalidBlockTagError");
    case UnclosedBlockTagError: return QStringLiteral("UnclosedBlockTagError");
    case UnknownFilterError: return QStringLiteral("UnknownFilterError");
    case TagSyntaxError: return QStringLiteral("TagSyntaxError");
    case RenderLimitError: return QStringLiteral("RenderLimitError");
    case OutOfMemoryError: return QStringLiteral("OutOfMemoryError");
    case PolicyError: return QStringLiteral("PolicyError");
    case ThreadAffinityError: return QStringLiteral("ThreadAffinityError");
    case UndefinedVariableError: return QStringLiteral("UndefinedVariableError");
    }
    return QStringLiteral("Error");
}

// Line @p line (1-based) of the template or script file @p name, as the tool's loader would find it; a null
// string when it cannot be read. Names are looked up only inside the template directories.
QString sourceLine(const RenderOptions &o, const QString &name, int line)
{
    QString text;
    if (o.fromString && name == o.name) {
        text = o.text;
    } else {
        QString path;
        if (QFileInfo(name).isAbsolute()) {
            path = name; // a script library, named by the engine
        } else {
            for (const QString &dir : o.templateDirs) {
                const QString root = QFileInfo(o.theme.isEmpty() ? dir : dir + u'/' + o.theme).canonicalFilePath();
                const QString candidate = QFileInfo(root + u'/' + name).canonicalFilePath();
                if (!root.isEmpty() && candidate.startsWith(root + u'/')) {
                    path = candidate;
                    break;
                }
            }
        }
        QFile f(path);
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
            return QString();
        text = QString::fromUtf8(f.readAll());
    }
    const QStringList lines = text.split(u'\n');
    if (line < 1 || line > lines.size())
        return QString();
    QString result = lines.at(line - 1);
    if (result.endsWith(u'\r'))
        result.chop(1);
    return result;
}

// "NAME:LINE:COLUMN: message", the source line with a caret under the column, and one line per template of
// the chain that led there.
void printPosition(const RenderOptions &o, const Template &t)
{
    const ErrorPosition position = t->errorPosition();
    err() << position.toString() << ": " << t->errorString() << Qt::endl;
    const QString source = sourceLine(o, position.templateName(), position.line());
    if (!source.isNull()) {
        err() << source << Qt::endl;
        if (position.column() > 0) {
            // Tabs are copied so that the caret lines up however wide the terminal draws them.
            QString indent;
            int column = 1;
            for (qsizetype i = 0; i < source.size() && column < position.column(); ++i) {
                if (source.at(i).isLowSurrogate() && i > 0 && source.at(i - 1).isHighSurrogate())
                    continue;
                indent += source.at(i) == u'\t' ? u'\t' : u' ';
                ++column;
            }
            err() << indent << '^' << Qt::endl;
        }
    }
    const QList<ErrorPosition::Step> chain = position.chain();
    for (const ErrorPosition::Step &step : chain)
        err() << "  " << step.toString() << Qt::endl;
}

// Reports a template in error state; returns the exit status. A placed error is shown at its place first. For a
// tag library that was not found, a last line says where the engine looked, since a wrong plug-in path is the
// usual cause.
int templateError(const RenderOptions &o, const QString &name, const Template &t)
{
    if (t->errorPosition().isValid())
        printPosition(o, t);
    err() << "quillet-render: " << name << ": " << errorName(t->error()) << " (" << int(t->error())
          << "): " << t->errorString() << Qt::endl;
    // The engine's own message starts the error text; a message that only quotes template text does not.
    const Engine *engine = t->engine();
    if (engine && t->error() == TagSyntaxError && t->errorString().startsWith(QLatin1String("Plugin library '"))) {
        const QStringList dirs = engine->librarySearchPaths();
        err() << "quillet-render: searched for tag libraries in: "
              << (dirs.isEmpty() ? QStringLiteral("(no plug-in paths)") : dirs.join(QStringLiteral(", ")))
              << Qt::endl;
    }
    return ExitTemplateError;
}

int fileError(const QString &message)
{
    err() << "quillet-render: " << message << Qt::endl;
    return ExitFile;
}

// From this size on, a context stays in its JSON text unless told otherwise: converted to maps and lists it
// would take about fifteen times its size, indexed about twice, and smaller contexts render faster converted.
constexpr qsizetype IndexedContextSize = 4 * 1000 * 1000;

bool indexesContext(RenderOptions::ContextIndex when, qsizetype size)
{
    switch (when) {
    case RenderOptions::ContextIndex::Always:
        return true;
    case RenderOptions::ContextIndex::Never:
        return false;
    case RenderOptions::ContextIndex::Auto:
        break;
    }
    return size >= IndexedContextSize;
}

// Reads the context file (or standard input for "-") into @p values.
int readContext(const QString &file, RenderOptions::ContextIndex index, QVariantHash *values)
{
    const bool fromStdin = file == QLatin1String("-");
    const QString shownName = fromStdin ? QStringLiteral("<stdin>") : file;
    QFile f(fromStdin ? QString() : file);
    if (!(fromStdin ? f.open(stdin, QIODevice::ReadOnly) : f.open(QIODevice::ReadOnly)))
        return fileError(QStringLiteral("%1: cannot read: %2").arg(shownName, f.errorString()));
    QByteArray data = f.readAll();
    // A text the index does not take (malformed, duplicate keys, …) is left to QJsonDocument, which gives the
    // values or the error it always has.
    if (indexesContext(index, data.size()) && indexJsonObject(data, values))
        return ExitOk;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    // The document holds everything it needs; the text goes before the values are built beside it.
    data = QByteArray();
    if (parseError.error != QJsonParseError::NoError)
        return fileError(QStringLiteral("%1: invalid JSON at offset %2: %3")
                             .arg(shownName, QString::number(parseError.offset), parseError.errorString()));
    if (!doc.isObject())
        return fileError(QStringLiteral("%1: the context must be a JSON object").arg(shownName));
    *values = jsonObjectToHash(doc.object());
    return ExitOk;
}

// The context file's values, then the --define values over them.
int readValues(const RenderOptions &o, QVariantHash *values)
{
    if (!o.contextFile.isEmpty()) {
        const int status = readContext(o.contextFile, o.contextIndex, values);
        if (status != ExitOk)
            return status;
    }
    for (auto it = o.defines.cbegin(); it != o.defines.cend(); ++it)
        values->insert(it.key(), it.value());
    return ExitOk;
}

// Run from the build tree, the build's own plug-ins lie beside the executable's
// directory; installed, the engine knows its library directory. Looked up once.
QString buildTreePluginPath()
{
    const QString besideBinary = QCoreApplication::applicationDirPath() + QStringLiteral("/../lib");
    if (QDir(besideBinary + QStringLiteral("/orbit6/quillet")).exists())
        return QDir::cleanPath(besideBinary);
    return {};
}

void configureEngine(Engine *engine, const RenderOptions &o)
{
    static const QString builtPlugins = buildTreePluginPath();
    if (!builtPlugins.isEmpty())
        engine->addPluginPath(builtPlugins);
    for (auto it = o.pluginPaths.crbegin(); it != o.pluginPaths.crend(); ++it)
        engine->addPluginPath(*it);
    for (const QString &library : o.libraries)
        engine->addDefaultLibrary(library);
    engine->setSmartTrimEnabled(o.smartTrim);
    engine->setRenderLimits(o.limits);
}

// --untrusted. The engine's only loader reads the template directories and refuses files whose real path lies
// outside them; the policy keeps tags to that loader, runs no script and opens only the standard libraries. The
// budgets are far above what a page needs and far below what takes a machine down; a limit given on the command
// line (already the engine's) wins.
void applyUntrustedProfile(Engine *engine, const QSharedPointer<AbstractTemplateLoader> &loader)
{
    TemplatePolicy policy(QStringLiteral("untrusted"));
    policy.allowOnly(TemplatePolicy::ScriptLibraries, {});
    policy.allowOnly(TemplatePolicy::Libraries, {QStringLiteral("quillet_i18ntags")});
    policy.setTemplateLoaders({loader});
    engine->setTemplatePolicy(policy);

    RenderLimits limits = engine->renderLimits();
    if (limits.maxOutput() < 0)
        limits.setMaxOutput(10'000'000);
    if (limits.maxLoopIterations() < 0)
        limits.setMaxLoopIterations(1'000'000);
    if (limits.maxNodes() < 0)
        limits.setMaxNodes(10'000'000);
    if (limits.timeout() < std::chrono::milliseconds::zero())
        limits.setTimeout(std::chrono::seconds(10));
    engine->setRenderLimits(limits);
}

// The engine's one template loader, under the untrusted profile when asked for.
void addLoader(Engine *engine, const QSharedPointer<AbstractTemplateLoader> &loader, const RenderOptions &o)
{
    engine->addTemplateLoader(loader);
    if (o.untrusted)
        applyUntrustedProfile(engine, loader);
}

QSharedPointer<FileSystemTemplateLoader> makeFileLoader(const RenderOptions &o,
                                                       const QSharedPointer<AbstractLocalizer> &localizer)
{
    auto loader = QSharedPointer<FileSystemTemplateLoader>::create(localizer);
    loader->setTemplateDirs(o.templateDirs);
    loader->setTheme(o.theme);
    return loader;
}

// --- Undefined lookups and the template checker ---

void setUndefinedLookupPolicy(Context *context, const RenderOptions &o)
{
    if (o.strict)
        context->setUndefinedLookupPolicy(UndefinedLookupPolicy::Strict);
    else if (o.reportUndefined)
        context->setUndefinedLookupPolicy(UndefinedLookupPolicy::Report);
}

// NAME:LINE:COLUMN: message, the form editors jump to.
QString positioned(const QString &name, int line, int column, const QString &message)
{
    return QStringLiteral("%1:%2:%3: %4").arg(name).arg(line).arg(column).arg(message);
}

void writeUndefinedLookups(const QList<UndefinedLookup> &lookups)
{
    for (const UndefinedLookup &lookup : lookups) {
        err() << positioned(lookup.templateName(), lookup.line(), lookup.column(),
                            QStringLiteral("undefined variable '%1'").arg(lookup.path()))
              << Qt::endl;
    }
}

QJsonArray jsonList(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// Checks every name given; returns the exit status. Problems, and paths the data lacks, make it 1.
int runCheck(const RenderOptions &o, const QVariantHash &values, const QSharedPointer<AbstractLocalizer> &localizer)
{
    // No cache: every template is compiled for the check.
    Engine engine;
    configureEngine(&engine, o);
    if (o.fromString) {
        auto memory = QSharedPointer<InMemoryTemplateLoader>::create();
        memory->setTemplate(o.name, o.text);
        engine.addTemplateLoader(memory);
    }
    engine.addTemplateLoader(makeFileLoader(o, localizer));

    QList<TemplateCheck> checks;
    QSet<QString> missing;
    QSet<QString> unread;
    bool clean = true;
    const bool withData = !o.contextFile.isEmpty() || !o.defines.isEmpty();
    for (const QString &name : o.checkNames) {
        const TemplateCheck check = engine.checkTemplate(name);
        clean = clean && check.isClean();
        if (withData) {
            const QStringList lacking = check.missingIn(values);
            missing.unite(QSet<QString>(lacking.cbegin(), lacking.cend()));
            // A key is unread when no template reads it.
            const QStringList keys = check.unreadKeys(values);
            const QSet<QString> keySet(keys.cbegin(), keys.cend());
            unread = checks.isEmpty() ? keySet : unread.intersect(keySet);
        }
        checks.append(check);
    }
    QStringList missingList(missing.cbegin(), missing.cend());
    QStringList unreadList(unread.cbegin(), unread.cend());
    missingList.sort();
    unreadList.sort();
    clean = clean && missingList.isEmpty();
    const QString dataName = o.contextFile.isEmpty()            ? QStringLiteral("<context>")
                             : o.contextFile == QLatin1String("-") ? QStringLiteral("<stdin>")
                                                                   : o.contextFile;

    QTextStream out(stdout);
    if (o.jsonFormat) {
        QJsonArray templates;
        for (const TemplateCheck &check : std::as_const(checks)) {
            QJsonArray problems;
            for (const TemplateProblem &problem : check.problems()) {
                problems.append(QJsonObject{{u"template"_qs, problem.templateName()},
                                            {u"line"_qs, problem.line()},
                                            {u"column"_qs, problem.column()},
                                            {u"code"_qs, int(problem.error())},
                                            {u"error"_qs, errorName(problem.error())},
                                            {u"message"_qs, problem.message()}});
            }
            templates.append(QJsonObject{{u"name"_qs, check.templateName()},
                                         {u"problems"_qs, problems},
                                         {u"reached"_qs, jsonList(check.templates())},
                                         {u"variables"_qs, jsonList(check.variables())},
                                         {u"requiredVariables"_qs, jsonList(check.requiredVariables())},
                                         {u"libraries"_qs, jsonList(check.libraries())},
                                         {u"tags"_qs, jsonList(check.tags())},
                                         {u"filters"_qs, jsonList(check.filters())}});
        }
        QJsonObject report{{u"clean"_qs, clean}, {u"templates"_qs, templates}};
        if (withData) {
            report.insert(u"missing"_qs, jsonList(missingList));
            report.insert(u"unread"_qs, jsonList(unreadList));
        }
        out << QJsonDocument(report).toJson(QJsonDocument::Indented);
        return clean ? ExitOk : ExitTemplateError;
    }

    for (const TemplateCheck &check : std::as_const(checks)) {
        for (const TemplateProblem &problem : check.problems())
            out << positioned(problem.templateName(), problem.line(), problem.column(), problem.message()) << '\n';
        const QString name = check.templateName();
        out << name << ": reaches: " << check.templates().join(QStringLiteral(", ")) << '\n'
            << name << ": reads: " << check.variables().join(QStringLiteral(", ")) << '\n'
            << name << ": libraries: " << check.libraries().join(QStringLiteral(", ")) << '\n'
            << name << ": tags: " << check.tags().join(QStringLiteral(", ")) << '\n'
            << name << ": filters: " << check.filters().join(QStringLiteral(", ")) << '\n';
    }
    for (const QString &path : std::as_const(missingList))
        out << dataName << ": lacks " << path << '\n';
    for (const QString &key : std::as_const(unreadList))
        out << dataName << ": no template reads " << key << '\n';
    return clean ? ExitOk : ExitTemplateError;
}

// --- end of undefined lookups and the template checker ---

// Renders one time through QTextStream and OutputStream, as applications do. The lookups that found nothing
// go to @p undefined when it is given.
QString renderOnce(const Template &t, const QVariantHash &values, const RenderOptions &o,
                   const QSharedPointer<AbstractLocalizer> &localizer, QList<UndefinedLookup> *undefined = nullptr)
{
    Context context(values);
    context.setAutoEscape(o.autoescape);
    if (localizer)
        context.setLocalizer(localizer);
    setUndefinedLookupPolicy(&context, o);
    QString output;
    {
        QTextStream textStream(&output);
        OutputStream stream(&textStream);
        t->render(&stream, &context);
    }
    if (undefined)
        *undefined = context.undefinedLookups();
    return output;
}

// A timed render; the warm-up calls renderOnce() itself, so that a profiler can collect the timed renders alone
// (callgrind --toggle-collect='*::timedRender(*').
Q_NEVER_INLINE QString timedRender(const Template &t, const QVariantHash &values, const RenderOptions &o,
                                   const QSharedPointer<AbstractLocalizer> &localizer)
{
    return renderOnce(t, values, o, localizer);
}

bool writeOutput(const QString &output, const RenderOptions &o)
{
    const QByteArray bytes = output.toUtf8();
    if (o.outputFile.isEmpty()) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        return true;
    }
    QFile f(o.outputFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        fileError(QStringLiteral("%1: cannot write: %2").arg(o.outputFile, f.errorString()));
        return false;
    }
    return true;
}

template<typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 nanosecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// Names of every regular file under the template directories, relative to
// the directory (and theme) they lie in.
QStringList allTemplateNames(const RenderOptions &o)
{
    QStringList names;
    for (const QString &dir : o.templateDirs) {
        // Absolute, since relativeFilePath() gives a relative path back unchanged.
        const QDir base(QDir(o.theme.isEmpty() ? dir : dir + QLatin1Char('/') + o.theme).absolutePath());
        QDirIterator it(base.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << base.relativeFilePath(it.next());
    }
    names.removeDuplicates();
    names.sort();
    return names;
}

// Compiles every template by name; the name of the first that fails, with it, or an empty name.
std::pair<QString, Template> compileAll(const Engine &engine, const QStringList &names)
{
    for (const QString &name : names) {
        const Template t = engine.loadByName(name);
        if (t->error() != NoError)
            return {name, t};
    }
    return {};
}

// A timed pass. The first pass, which loads the libraries, calls compileAll() itself, so that a profiler can
// collect the timed passes alone (callgrind --toggle-collect='*::compilePass(*').
Q_NEVER_INLINE std::pair<QString, Template> compilePass(const Engine &engine, const QStringList &names)
{
    return compileAll(engine, names);
}

int runTiming(const RenderOptions &o, const QVariantHash &values, const QSharedPointer<AbstractLocalizer> &localizer)
{
    // Compiling as an application does: one engine, whose first pass also loads the libraries, then passes
    // over the same templates by name without a cache, each one timed.
    const QStringList names = allTemplateNames(o);
    Engine compiler;
    configureEngine(&compiler, o);
    addLoader(&compiler, makeFileLoader(o, localizer), o);
    std::vector<qint64> compileTimes;
    qint64 firstCompile = 0;
    for (int pass = 0; pass <= compileTrials; ++pass) {
        const auto start = Clock::now();
        const auto [failedName, failed] = pass == 0 ? compileAll(compiler, names) : compilePass(compiler, names);
        if (!failedName.isEmpty())
            return templateError(o, failedName, failed);
        if (pass == 0)
            firstCompile = nanosecondsSince(start);
        else
            compileTimes.push_back(nanosecondsSince(start));
    }

    Engine engine;
    configureEngine(&engine, o);
    addLoader(&engine, QSharedPointer<CachingLoaderDecorator>::create(makeFileLoader(o, localizer)), o);
    const Template t = engine.loadByName(o.name);
    if (t->error() != NoError)
        return templateError(o, o.name, t);

    QString output;
    const auto warmupStart = Clock::now();
    for (int i = 0; i < warmupRendersMin || nanosecondsSince(warmupStart) < qint64(warmupSeconds * 1e9); ++i) {
        output = renderOnce(t, values, o, localizer);
        if (t->error() != NoError)
            return templateError(o, o.name, t);
    }

    std::vector<qint64> renderTimes;
    renderTimes.reserve(size_t(o.repeat));
    for (int i = 0; i < o.repeat; ++i) {
        const auto start = Clock::now();
        output = timedRender(t, values, o, localizer);
        renderTimes.push_back(nanosecondsSince(start));
        if (t->error() != NoError)
            return templateError(o, o.name, t);
    }

    if (!writeOutput(output, o))
        return ExitFile;
    err() << "compile_ns=" << median(compileTimes) << " render_ns_median=" << median(renderTimes)
          << " output_bytes=" << output.toUtf8().size()
          << " render_ns_min=" << *std::min_element(renderTimes.begin(), renderTimes.end())
          << " renders=" << o.repeat << " first_compile_ns=" << firstCompile << Qt::endl;
    return ExitOk;
}

// --watch: renders, then renders again whenever a template file that was read or the context file changes,
// until the process is interrupted. Errors are reported and watching goes on.
int runWatch(const RenderOptions &o, const QVariantHash &firstValues, const QSharedPointer<AbstractLocalizer> &localizer)
{
    Engine engine;
    configureEngine(&engine, o);
    const auto cache = QSharedPointer<CachingLoaderDecorator>::create(makeFileLoader(o, localizer));
    cache->setAutoReload(true);
    engine.addTemplateLoader(cache);
    const Template fromString = o.fromString ? engine.newTemplate(o.text, o.name) : Template();

    QFileSystemWatcher watcher;
    // Editors write a file in several steps: one render once they are done.
    QTimer settle;
    settle.setSingleShot(true);
    settle.setInterval(100);
    QVariantHash values = firstValues;
    bool first = true;
    const auto renderNow = [&] {
        if (!first) {
            values.clear();
            if (readValues(o, &values) != ExitOk)
                return;
        }
        first = false;
        const QDateTime started = QDateTime::currentDateTime();
        const Template t = o.fromString ? fromString : engine.loadByName(o.name);
        QString output;
        if (t->error() == NoError)
            output = renderOnce(t, values, o, localizer);

        // Watched before the output goes out, so that a change made on seeing it is not missed. A file replaced
        // by a rename is no longer watched: watch what is there now. One that changed between being read and
        // being watched gives one more render.
        QStringList paths = cache->fileNames();
        if (!o.contextFile.isEmpty())
            paths.append(o.contextFile);
        const QStringList watched = watcher.files();
        for (const QString &path : std::as_const(paths)) {
            if (watched.contains(path) || !QFileInfo::exists(path))
                continue;
            watcher.addPath(path);
            if (QFileInfo(path).lastModified() >= started)
                settle.start();
        }

        if (t->error() == NoError || o.outputFile.isEmpty())
            writeOutput(output, o);
        if (t->error() != NoError)
            templateError(o, o.name, t);
    };
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &settle, qOverload<>(&QTimer::start));
    QObject::connect(&settle, &QTimer::timeout, renderNow);
    renderNow();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillet-render"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION_STRING));

    RenderOptions o;
    const int status = parseRenderOptions(QCoreApplication::arguments(), &o);
    if (status >= 0)
        return status;

    QVariantHash values;
    const int contextStatus = readValues(o, &values);
    if (contextStatus != ExitOk)
        return contextStatus;

    QSharedPointer<AbstractLocalizer> localizer;
    if (!o.locale.isEmpty()) {
        // Start from the C locale so that pushing the requested one loads its
        // Qt and application catalogs.
        auto qtLocalizer = QSharedPointer<QtLocalizer>::create(QLocale::c());
        qtLocalizer->setAppTranslatorPath(o.translationsDir);
        qtLocalizer->setAppTranslatorPrefix(o.translationPrefix);
        qtLocalizer->pushLocale(o.locale);
        localizer = qtLocalizer;
    }

    if (o.timing)
        return runTiming(o, values, localizer);
    if (o.check)
        return runCheck(o, values, localizer);
    if (o.watch)
        return runWatch(o, values, localizer);

    Engine engine;
    configureEngine(&engine, o);
    addLoader(&engine, QSharedPointer<CachingLoaderDecorator>::create(makeFileLoader(o, localizer)), o);
    const Template t = o.fromString ? engine.newTemplate(o.text, o.name) : engine.loadByName(o.name);
    if (t->error() != NoError)
        return templateError(o, o.name, t);

    QList<UndefinedLookup> undefined;
    const QString output = renderOnce(t, values, o, localizer, &undefined);
    // Under --strict the failed lookup is the render's error, shown with its place below.
    if (o.reportUndefined)
        writeUndefinedLookups(undefined);
    if (t->error() != NoError) {
        // What was rendered before the error stays on standard output; a file
        // is only written for a successful render.
        if (o.outputFile.isEmpty())
            writeOutput(output, o);
        return templateError(o, o.name, t);
    }
    return writeOutput(output, o) ? ExitOk : ExitFile;
}
