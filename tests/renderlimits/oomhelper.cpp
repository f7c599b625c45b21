// Runs out of memory while compiling or rendering, under a capped address space, and reports what the library
// recorded; then checks that the engine still renders. With "limited", renders the hostile templates under
// the same cap with limits, which must stop them first. Run by tst_renderlimits, so that no signal reaches it.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/renderlimits.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <sys/resource.h>
#include <vector>
#include <unistd.h>

using namespace Quillet;

namespace
{

// The address space in use now, in bytes.
qint64 addressSpace()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString mode = app.arguments().value(1);

    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    // Compiled and rendered before the cap: the libraries are loaded, and this template must still work after.
    const Template small = engine.newTemplate(QStringLiteral("{{ a }}!"), QStringLiteral("small.html"));
    Context context({{QStringLiteral("a"), QStringLiteral("fine")}});
    small->render(&context);

    Template big;
    QString text;
    std::vector<Template> hostile;
    if (mode == QLatin1String("limited")) {
        auto loader = QSharedPointer<InMemoryTemplateLoader>::create();
        for (int i = 0; i < 40; ++i)
            loader->setTemplate(QStringLiteral("bomb%1").arg(i),
                                QStringLiteral("{% include \"bomb%1\" %}{% include \"bomb%1\" %}").arg(i + 1));
        loader->setTemplate(QStringLiteral("bomb40"), QString(60, u'x'));
        engine.addTemplateLoader(loader);
        const QString loop = QStringLiteral("{% for a in h %}");
        for (const QString &hostileText :
             {QStringLiteral("{% range 1000 as a %}{% range 1000 as b %}{% range 1000 as c %}") + QString(100, u'x')
                  + QStringLiteral("{% endrange %}{% endrange %}{% endrange %}"),
              QStringLiteral("{% with v=v|add:v %}").repeated(26) + QStringLiteral("{{ v }}")
                  + QStringLiteral("{% endwith %}").repeated(26),
              QStringLiteral("{% include \"bomb0\" %}"),
              loop.repeated(6) + QStringLiteral("{{ a }}") + QStringLiteral("{% endfor %}").repeated(6)}) {
            hostile.push_back(engine.newTemplate(hostileText, QStringLiteral("hostile.html")));
        }
        QVariantList hundred;
        for (int i = 0; i < 100; ++i)
            hundred.append(i);
        context.insert(QStringLiteral("h"), hundred);
        context.insert(QStringLiteral("v"), QString(10, u'v'));
        // Generous for an application, far below what each of them asks for.
        RenderLimits limits;
        limits.setMaxOutput(10000000);
        limits.setMaxLoopIterations(10000000);
        limits.setMaxNodes(10000000);
        limits.setTimeout(std::chrono::seconds(20));
        context.setRenderLimits(limits);
    } else if (mode == QLatin1String("render")) {
        // Three nested loops around 100 characters: 2 GB of output.
        text = QStringLiteral("{% range 1000 as a %}{% range 1000 as b %}\n{% range 1000 as c %}") + QString(100, u'x')
            + QStringLiteral("{% endrange %}{% endrange %}{% endrange %}");
        big = engine.newTemplate(text, QStringLiteral("page.html"));
    } else {
        // Two nodes per tag: far more node objects than the cap leaves room for.
        text = QStringLiteral("{{ a }}").repeated(4000000);
    }

    const qint64 room = qint64(256) << 20;
    // Read once: reading the size allocates, and a soft limit above the hard one is refused.
    const qint64 used = addressSpace();
    const rlimit cap{rlim_t(used + room), rlim_t(used + room)};
    if (used < 0 || setrlimit(RLIMIT_AS, &cap) != 0) {
        out << "no cap" << Qt::endl;
        return 2;
    }

    if (mode == QLatin1String("limited")) {
        for (const Template &t : hostile) {
            const QString output = t->render(&context);
            out << int(t->error()) << '|' << t->errorString() << '|' << output.size() << Qt::endl;
        }
        context.setRenderLimits(RenderLimits());
    } else if (mode == QLatin1String("render")) {
        const QString output = big->render(&context);
        out << int(big->error()) << '|' << big->errorString() << '|' << (output.size() > 0) << Qt::endl;
    } else {
        big = engine.newTemplate(text, QStringLiteral("big.html"));
        out << int(big->error()) << '|' << big->errorString() << Qt::endl;
    }
    text.clear();
    big.clear();
    out << small->render(&context) << '|' << int(small->error()) << Qt::endl;
    const Template again = engine.newTemplate(QStringLiteral("{{ a|upper }}"), QStringLiteral("again.html"));
    out << again->render(&context) << '|' << int(again->error()) << Qt::endl;
    return 0;
}
