// Command-line options of quillet-render.
#ifndef QUILLET_RENDEROPTIONS_H
#define QUILLET_RENDEROPTIONS_H

#include <quillet/renderlimits.h>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantHash>

struct RenderOptions {
    QString name; // template to load by name, or the name given to --string text
    QString text; // --string: compile this text instead of loading
    bool fromString = false;
    QStringList templateDirs;
    QString theme;
    QString contextFile;
    // --index-context: whether the context stays in its JSON text, read where templates use it.
    enum class ContextIndex { Auto, Always, Never } contextIndex = ContextIndex::Auto;
    QVariantHash defines;
    bool autoescape = true;
    bool smartTrim = false;
    QString locale;
    QString translationsDir;
    QString translationPrefix;
    QStringList pluginPaths;
    QStringList libraries;
    QString outputFile;
    int repeat = 0;
    bool timing = false;
    Quillet::RenderLimits limits; // --max-output, --max-iterations, --max-nodes, --timeout
    // --untrusted: the template's author is not trusted (see applyUntrustedProfile() in main.cpp).
    bool untrusted = false;
    bool watch = false;

    // Undefined lookups and the template checker.
    bool strict = false;
    bool reportUndefined = false;
    bool check = false;
    bool jsonFormat = false;
    QStringList checkNames; // --check: every NAME given
};

// Exit statuses of the tool.
enum ExitStatus { ExitOk = 0, ExitTemplateError = 1, ExitUsage = 2, ExitFile = 3 };

// Parses the command line into @p options. Returns -1 when the program
// should go on, otherwise the exit status (after --help, --version or a
// usage error, whose message has been written).
int parseRenderOptions(const QStringList &arguments, RenderOptions *options);

#endif
