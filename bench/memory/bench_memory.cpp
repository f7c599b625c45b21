// Memory of compiled templates: bytes per node for generated templates of 10^4, 10^5 and 10^6 nodes, as growth of
// the heap in use (malloc's own count) and of the resident set, so that the growth can be checked to be linear.
//
//   bench_memory [nodes...]
#include <quillet/engine.h>
#include <quillet/template.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <malloc.h>
#include <unistd.h>

using namespace Quillet;

namespace
{

// Bytes the program has taken from malloc and not given back.
qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks) + qint64(mallinfo2().hblkhd);
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// A template of about @p nodes nodes: text and {{ x }} variables in turn, one variable in ten with a filter, and
// every 100 nodes an if tag (holding one text node) and a for tag (holding one variable).
QString generateTemplate(int nodes, int *count)
{
    QString text;
    text.reserve(qsizetype(nodes) * 8);
    int made = 0;
    int unit = 0;
    while (made < nodes) {
        if (unit % 50 == 49) {
            text += QStringLiteral("{% if x %}y{% endif %}{% for i in l %}{{ i }}{% endfor %}");
            made += 4;
        } else {
            text += unit % 5 == 0 ? QStringLiteral("t{{ x|upper }}") : QStringLiteral("t{{ x }}");
            made += 2;
        }
        ++unit;
    }
    *count = made;
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    // Loads the libraries, so that they are not counted in the first template.
    engine.newTemplate(QStringLiteral("{% if x %}{{ x|upper }}{% endif %}"), QStringLiteral("warm-up"));

    out << "| nodes | template text | heap growth | bytes per node (heap) | RSS growth | bytes per node (RSS) |\n"
        << "|---|---|---|---|---|---|\n";
    // Other sizes may be given on the command line (a small one for a heap profiler).
    QList<int> targets{10000, 100000, 1000000};
    if (argc > 1) {
        targets.clear();
        for (int i = 1; i < argc; ++i)
            targets.append(QByteArray(argv[i]).toInt());
    }
    for (const int target : std::as_const(targets)) {
        if (target <= 0)
            continue;
        int nodes = 0;
        const QString text = generateTemplate(target, &nodes);
        malloc_trim(0);
        const qint64 heapBefore = heapInUse();
        const qint64 rssBefore = residentBytes();
        Template t = engine.newTemplate(text, QStringLiteral("generated"));
        if (t->error() != NoError) {
            out << "compile failed: " << t->errorString() << Qt::endl;
            return 1;
        }
        const qint64 heap = heapInUse() - heapBefore;
        const qint64 rss = residentBytes() - rssBefore;
        out << "| " << nodes << " | " << text.size() * 2 << " B | " << heap << " B | " << heap / nodes << " | " << rss
            << " B | " << rss / nodes << " |" << Qt::endl;
    }
    return 0;
}
