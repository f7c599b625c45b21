// Compile and render times of the realistic page (base, child, include, 1,000-record loop) against hand-written code.
#include "../common/mediantime.h"
#include "pagefixture.h"

#include <quillet/cachingloaderdecorator.h>
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/outputstream.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Quillet;

namespace
{

// Measures the engine on a whole page and sets it beside hand-written code that produces the same
// text. main loads the page through a caching loader, times the compilation of the three template
// texts, then times rendering and PageFixture::render over the same values. Before the two
// renderers are timed, their outputs are compared, and a difference ends the program without
// figures. The number of records and of trials may be given, in that order, on the command line.
QString readTemplate(const QString &dir, const QString &name)
{
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QStringLiteral(QUILLET_PAGE_TEMPLATES_DIR);
    const int records = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000;
    const int trials = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 200;

    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    auto loader = QSharedPointer<FileSystemTemplateLoader>::create();
    loader->setTemplateDirs({dir});
    engine.addTemplateLoader(QSharedPointer<CachingLoaderDecorator>::create(loader));

    const Template page = engine.loadByName(QStringLiteral("page.html"));
    if (page->error() != NoError) {
        std::fprintf(stderr, "page.html: %s\n", qPrintable(page->errorString()));
        return 1;
    }

    const QStringList names{QStringLiteral("base.html"), QStringLiteral("header.html"), QStringLiteral("page.html")};
    // The texts are read in advance and kept in the order of names, so that the compile time below
    // includes no disk access and index i fits both lists.
    QStringList texts;
    for (const QString &name : names)
        texts.append(readTemplate(dir, name));
    // One sample compiles all three texts, so compile_ns is the cost of the set and not of one
    // template.
    const qint64 compileNs = medianNs(trials, [&]() {
        for (int i = 0; i < names.size(); ++i)
            (void)engine.newTemplate(texts.at(i), names.at(i));
    });

    const QVariantHash values = PageFixture::context(records);
    QString output;
    // Builds context and streams anew for each render, as part of the time, and leaves the text in
    // output for the comparison and the byte count.
    const auto renderOnce = [&]() {
        Context c(values);
        QString out;
        QTextStream textStream(&out);
        OutputStream stream(&textStream);
        page->render(&stream, &c);
        textStream.flush();
        output = out;
    };
    QString baseline;
    // Warms up both sides equally and leaves one output of each for the check.
    for (int i = 0; i < 5; ++i) {
        renderOnce();
        baseline = PageFixture::render(values);
    }
    // The page's error is tested again because rendering can fail after a compilation that went
    // well.
    if (page->error() != NoError || output != baseline) {
        std::fprintf(stderr, "render differs from the hand-written page: %s\n", qPrintable(page->errorString()));
        return 1;
    }
    const qint64 renderNs = medianNs(trials, renderOnce);
    // Assigning to baseline keeps the result in use, as renderOnce does with output.
    const qint64 baselineNs = medianNs(trials, [&]() { baseline = PageFixture::render(values); });

    // The ratio is engine time over hand-written time: 3,000,000 ns against 1,500,000 ns prints
    // 2.00, so lower is better for the engine.
    std::printf("records=%d compile_ns=%lld render_ns_median=%lld baseline_ns_median=%lld ratio=%.2f "
                "output_bytes=%lld\n",
                records, static_cast<long long>(compileNs), static_cast<long long>(renderNs),
                static_cast<long long>(baselineNs), double(renderNs) / double(baselineNs),
                static_cast<long long>(output.toUtf8().size()));
    return 0;
}
