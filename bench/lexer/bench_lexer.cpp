// Lexer throughput on generated templates of growing size, with and without smart trim.
#include "core/lexer_p.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTextStream>

#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Quillet;

namespace
{

// Lines of the kind a page template is made of: markup with variables and
// filters, block tags alone on indented lines, comments, plain prose.
const char *const lineKinds[] = {
    "<div class=\"item\">{{ item.name|upper }}</div>",
    "  {% for entry in entries %}",
    "    <li><a href=\"{{ entry.url }}\">{{ entry.title|truncatewords:8 }}</a> &mdash; {{ entry.date|date:\"Y-m-d\" }}</li>",
    "  {% endfor %}",
    "{# the sidebar lists the latest entries of the user #}",
    "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore.</p>",
    "{% if user.signedIn %}<span>Hello {{ user.firstName|default:\"friend\" }}!</span>{% else %}<a href=\"/login\">Log in</a>{% endif %}",
    "",
    "<table><tr><td>{{ row.0 }}</td><td>{{ row.1|default:\"-\" }}</td><td>{% cycle 'odd' 'even' %}</td></tr></table>",
    "    Price: {{ product.price }} {{ currency }} {# shown without tax #}",
    "{% block content %}{% endblock %}",
    "<script>var config = { debug: false, items: [1, 2, 3] };</script>",
};

QString generateTemplate(qsizetype targetSize)
{
    QRandomGenerator random(4711);
    QString text;
    text.reserve(targetSize + 256);
    const int kinds = int(sizeof(lineKinds) / sizeof(lineKinds[0]));
    while (text.size() < targetSize) {
        text += QString::fromLatin1(lineKinds[random.bounded(kinds)]);
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

// Usage: bench_lexer [size in MB ...] (default: 1 4 16)
int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // glibc hands a large freed heap back to the kernel, so every repeated
    // 16 MB run would pay fresh page faults and heap consolidation while the
    // smaller runs reuse their memory. Keeping freed memory makes the warm
    // figures comparable across sizes; the first-run column shows the cold cost.
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
    mallopt(M_TRIM_THRESHOLD, 1024 << 20);
#endif
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1, 4, 16};

    QTextStream out(stdout);
    out << "lexer throughput in MB/s (MB = 2^20 UTF-16 code units of template text)\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("size"), 6)
               .arg(QStringLiteral("mode"), 6)
               .arg(QStringLiteral("tokens"), 9)
               .arg(QStringLiteral("runs"), 5)
               .arg(QStringLiteral("first run"), 10)
               .arg(QStringLiteral("best run"), 10);

    for (const int megabytes : std::as_const(sizes)) {
        const QString text = generateTemplate(qsizetype(megabytes) << 20);
        for (const bool smartTrim : {false, true}) {
            double best = 0;
            double first = 0;
            qsizetype tokens = 0;
            int runs = 0;
            QElapsedTimer total;
            total.start();
            // At least five runs and at least a second of lexing per figure.
            while (runs < 5 || total.elapsed() < 1000) {
                QElapsedTimer timer;
                timer.start();
                Lexer lexer(text);
                tokens = lexer.tokenize(smartTrim).size();
                const double seconds = timer.nsecsElapsed() / 1e9;
                const double rate = (text.size() / double(1 << 20)) / seconds;
                if (runs == 0)
                    first = rate;
                best = qMax(best, rate);
                ++runs;
            }
            out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                       .arg(QStringLiteral("%1 MB").arg(megabytes), 6)
                       .arg(smartTrim ? QStringLiteral("smart") : QStringLiteral("plain"), 6)
                       .arg(tokens, 9)
                       .arg(runs, 5)
                       .arg(first, 10, 'f', 1)
                       .arg(best, 10, 'f', 1);
            out.flush();
        }
    }
    return 0;
}
