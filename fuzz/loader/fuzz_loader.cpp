// Fuzz target: the file-system loader with arbitrary names over a temporary tree; no read may leave the tree.
#include "fuzzsetup.h"

#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdlib>

namespace
{

struct Tree {
    QTemporaryDir root;
    QString templates;
    QSharedPointer<Quillet::FileSystemTemplateLoader> loader;

    Tree()
    {
        // <root>/tpl is the template directory (theme "t"); everything else
        // lies outside it and holds the marker text that must never be read.
        templates = root.filePath(QStringLiteral("tpl"));
        QDir().mkpath(templates + QStringLiteral("/t/sub"));
        QDir().mkpath(root.filePath(QStringLiteral("tpl-x")));
        write(templates + QStringLiteral("/t/a.html"), "inside");
        write(templates + QStringLiteral("/t/sub/b.html"), "inside {{ x }}");
        write(root.filePath(QStringLiteral("secret.html")), "OUTSIDE");
        write(root.filePath(QStringLiteral("tpl-x/f.html")), "OUTSIDE");
        // Beside the theme but inside the template directory: the loader may serve it.
        write(templates + QStringLiteral("/beside-theme.html"), "inside too");
        QFile::link(root.filePath(QStringLiteral("secret.html")), templates + QStringLiteral("/t/link.html"));
        QFile::link(root.path(), templates + QStringLiteral("/t/up"));
        loader = QSharedPointer<Quillet::FileSystemTemplateLoader>::create();
        loader->setTemplateDirs({templates});
        loader->setTheme(QStringLiteral("t"));
    }

    static void write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Tree tree;
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    Quillet::Engine *engine = fuzz::engine();

    (void)tree.loader->canLoadTemplate(name);
    const Quillet::Template t = tree.loader->loadByName(name, engine);
    if (t) {
        Quillet::Context context;
        if (t->render(&context).contains(QLatin1String("OUTSIDE")))
            std::abort(); // a name read a file outside the template directory
    }
    const auto media = tree.loader->getMediaUri(name);
    if (!media.second.isEmpty()) {
        const QString canonical = QFileInfo(media.first + media.second).canonicalFilePath();
        const QString base = QDir(tree.templates).canonicalPath();
        if (canonical != base && !canonical.startsWith(base + QLatin1Char('/')))
            std::abort(); // a media name resolved outside the template directory
    }
    return 0;
}
