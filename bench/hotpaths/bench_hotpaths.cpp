// Benchmark guarding the render hot paths: lookups, a filter chain, a loop and plain output.
// Prints nanoseconds per rendered item for each case; run a Release build.
#include "../common/mediantime.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/outputstream.h>
#include <quillet/template.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Quillet;

namespace
{

// Times the rendering of small templates, each of which loops over the same generated rows and
// stresses one feature. main builds the data once, then takes the cases in turn: compile, check
// for errors, render a few times as warm-up, render again for the figure. The median time of a
// render is divided by the case's item count, so the cases can be read side by side. Compilation
// is not part of any figure, and the first template that fails to compile ends the program.
struct Case {
    const char *name;
    const char *text;
    int itemsPerRender; // what "per item" divides by
};

// Builds the data that the case templates name, so a key renamed here must be renamed there too.
// Row 2 has the name "row <2> & co" and the price 2.5.
QVariantHash values(int rows)
{
    QVariantList list;
    list.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        // The name holds characters that need escaping. user is a QVariantHash and meta a
        // QVariantMap in a QVariantMap, so the lookup cases go through both container types.
        list << QVariantHash{{QStringLiteral("id"), i},
                             {QStringLiteral("name"), QStringLiteral("row <%1> & co").arg(i)},
                             {QStringLiteral("user"), QVariantHash{{QStringLiteral("name"), QStringLiteral("user%1").arg(i)}}},
                             {QStringLiteral("price"), i * 1.25},
                             {QStringLiteral("meta"), QVariantMap{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), i}}}}}};
    }
    return {{QStringLiteral("rows"), list}, {QStringLiteral("title"), QStringLiteral("Hot <paths>")}};
}

// Each sample gets a new context, string and stream, so no render sees state or text left by the
// one before; building them is part of the time.
qint64 medianRenderNs(const Template &t, const QVariantHash &v, int renders)
{
    return medianNs(renders, [&]() {
        Context c(v);
        QString out;
        QTextStream ts(&out);
        OutputStream os(&ts);
        t->render(&os, &c);
        ts.flush();
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));

    // Serves both as the size of the data and as the divisor, which have to agree: a render of
    // 400,000 ns over 2000 rows prints 200.0.
    constexpr int rows = 2000;
    const QVariantHash v = values(rows);
    const Case cases[] = {
        {"output: text and one variable per row", "{% for r in rows %}<td>{{ r.id }}</td>{% endfor %}", rows},
        {"lookup: two-step hash lookup per row", "{% for r in rows %}{{ r.user.name }}{% endfor %}", rows},
        {"escape: unsafe text per row", "{% for r in rows %}{{ r.name }}{% endfor %}", rows},
        {"filters: chain of three per row", "{% for r in rows %}{{ r.name|upper|truncatechars:8|default:\"-\" }}{% endfor %}", rows},
        {"loop: forloop, cycle and if per row",
         "{% for r in rows %}{% cycle 'a' 'b' %}{% if forloop.first %}F{% elif r.id > 10 %}G{% endif %}{{ forloop.counter }}{% endfor %}",
         rows},
        {"floatformat per row", "{% for r in rows %}{{ r.price|floatformat:2 }}{% endfor %}", rows},
        {"lookup: three steps through maps per row", "{% for r in rows %}{{ r.meta.a.b }}{% endfor %}", rows},
        {"scope: with per row", "{% for r in rows %}{% with n=r.user.name %}{{ n }}{% endwith %}{% endfor %}", rows},
        {"if: comparisons per row",
         "{% for r in rows %}{% if r.id > 10 and r.user.name != \"x\" %}y{% else %}n{% endif %}{% endfor %}", rows},
    };

    std::printf("%-45s %12s\n", "case", "ns/item");
    for (const Case &c : cases) {
        const Template t = engine.newTemplate(QString::fromUtf8(c.text), QStringLiteral("bench"));
        if (t->error() != NoError) {
            std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(t->errorString()));
            return 1;
        }
        // The result is dropped; these renders only take first-use costs out of the samples that
        // follow.
        medianRenderNs(t, v, 5); // warm-up
        // An odd count has a true middle: medianNs returns the sixteenth of the 31 sorted times.
        const qint64 ns = medianRenderNs(t, v, 31);
        std::printf("%-45s %12.1f\n", c.name, double(ns) / c.itemsPerRender);
    }
    return 0;
}
