// Renders per second of one compiled template shared by 1, 2, 4 and 8 threads, each with its own context, and
// the speed-up over one thread. The page workload of the benchmark kit: extends, include, a loop of products.
#include <quillet/cachingloaderdecorator.h>
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/renderresult.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace Quillet;

namespace
{

struct Run {
    double rendersPerSecond = 0;
    bool sameOutput = true;
};

// Every thread renders @p renders times after one warm-up render; the clock runs from the common start to the
// last thread's end.
Run measure(const Template &t, const QByteArray &json, int threads, int renders, const QString &expected)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> same{true};
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            // Data of its own, as a server's request has: no reference counts shared with the other threads.
            Context c(QJsonDocument::fromJson(json).toVariant().toHash());
            RenderResult result;
            if (t->render(&c, &result) != expected || result.hasError())
                same = false;
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            for (int n = 0; n < renders; ++n) {
                if (t->render(&c, &result).size() != expected.size())
                    same = false;
            }
        });
    }
    while (ready.load() < threads)
        std::this_thread::yield();
    QElapsedTimer timer;
    timer.start();
    go = true;
    for (std::thread &worker : workers)
        worker.join();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return {double(threads) * renders / seconds, same.load()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUILLET_PAGE_WORKLOAD_DIR);
    const int renders = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 2000;

    QFile contextFile(dir + QStringLiteral("/context.json"));
    if (!contextFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_threads: cannot read %s/context.json (usage: bench_threads [workload] [renders])\n",
                     qPrintable(dir));
        return 1;
    }
    const QByteArray json = contextFile.readAll();

    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    auto loader = QSharedPointer<FileSystemTemplateLoader>::create();
    loader->setTemplateDirs({dir + QStringLiteral("/templates")});
    engine.addTemplateLoader(QSharedPointer<CachingLoaderDecorator>::create(loader));
    const Template t = engine.loadByName(QStringLiteral("main.html"));
    Context c(QJsonDocument::fromJson(json).toVariant().toHash());
    RenderResult result;
    const QString expected = t->render(&c, &result);
    if (t->error() != NoError || result.hasError()) {
        std::fprintf(stderr, "bench_threads: %s\n", qPrintable(t->error() != NoError ? t->errorString()
                                                                                      : result.errorString()));
        return 1;
    }

    std::printf("threads  renders/s  speed-up  (%d renders per thread, %u hardware threads)\n", renders,
                std::thread::hardware_concurrency());
    double single = 0;
    bool allSame = true;
    for (const int threads : {1, 2, 4, 8}) {
        const Run run = measure(t, json, threads, renders, expected);
        if (threads == 1)
            single = run.rendersPerSecond;
        allSame = allSame && run.sameOutput;
        std::printf("%7d  %9.0f  %7.2fx\n", threads, run.rendersPerSecond, run.rendersPerSecond / single);
    }
    if (!allSame) {
        std::fprintf(stderr, "bench_threads: a thread rendered other output than the first render\n");
        return 1;
    }
    return 0;
}
