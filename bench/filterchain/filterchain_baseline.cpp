// The filter-chain workload (bench/workloads/filterchain) written by hand over the context as QJsonDocument gives
// it, each chain as the plain Qt code a developer would write for it: the limit without template interpretation.
//
//   filterchain-baseline --context FILE.json --repeat N [--warmup-seconds S]
//
// Same output and same stderr line as the kit's baseline ("compile_ns=na render_ns_median=... output_bytes=...").

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace
{

// Builds an HTML list straight from a JSON context and times how long that takes. main reads the
// context once, renders it once for the output, warms up, then takes one time per render and
// prints the median. render walks the items and composes the small text helpers, with
// appendEscaped as the last step for values taken from the data. The page goes to stdout and the
// figures to stderr, so the output can be compared byte for byte. Changing a helper or the order
// in which render applies them changes that output.
void appendEscaped(QString &out, QStringView s)
{
    // Marks the first character not yet copied, so plain runs are appended whole. For "a<b" the
    // loop stops at i = 1, appends "a" and "&lt;" and sets start to 2; the append after the loop
    // adds "b".
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        QLatin1StringView rep;
        switch (s[i].unicode()) {
        case u'<': rep = "&lt;"_L1; break;
        case u'>': rep = "&gt;"_L1; break;
        case u'&': rep = "&amp;"_L1; break;
        case u'"': rep = "&quot;"_L1; break;
        case u'\'': rep = "&#39;"_L1; break;
        // The continue belongs to the for loop: an ordinary character skips the appends below and
        // just lengthens the current run.
        default: continue;
        }
        out.append(s.mid(start, i - start));
        out.append(rep);
        start = i + 1;
    }
    out.append(s.mid(start));
}

// First letter upper case, the rest as it is.
QString capFirst(const QString &s)
{
    if (s.isEmpty())
        return s;
    // A character outside the basic plane takes two UTF-16 units, and upper-casing half of the
    // pair would do nothing.
    const qsizetype first = s.at(0).isHighSurrogate() && s.size() > 1 ? 2 : 1;
    return s.left(first).toUpper() + s.mid(first);
}

// The first n words joined by single spaces, " …" when more followed.
QString truncateWords(const QString &s, int n)
{
    QString r;
    r.reserve(s.size() + 2);
    int count = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i].isSpace())
            ++i;
        const qsizetype b = i;
        while (i < s.size() && !s[i].isSpace())
            ++i;
        // No word followed the white space, so the text has ended. This has to come before the
        // count check, or trailing spaces after exactly n words would add an ellipsis.
        if (i == b)
            break;
        // Reached only when a further word exists: with n = 3, "a b  c d" gives "a b c …", while
        // "a b  c" gives "a b c".
        if (count == n) {
            r += u" \u2026"_s;
            break;
        }
        if (count++)
            r += u' ';
        r += QStringView(s).mid(b, i - b);
    }
    return r;
}

// Each word's first letter upper case, the others lower; digits continue a word, an apostrophe after a letter too.
QString title(const QString &s)
{
    QString out;
    out.reserve(s.size());
    // Tells whether the next letter continues a word: "it's 3rd" becomes "It's 3rd", as the
    // apostrophe follows a letter and the digit opens the word.
    bool inWord = false;
    QChar previous;
    for (const QChar c : s) {
        if (c.isLetter()) {
            out.append(inWord ? c.toLower() : c.toUpper());
            inWord = true;
        } else if (c.isDigit()) {
            out.append(c);
            inWord = true;
        } else {
            out.append(c);
            inWord = c == u'\'' && previous.isLetter();
        }
        previous = c;
    }
    return out;
}

QString render(const QVariantMap &ctx)
{
    QString out = u"<ul class=\"items\">\n"_s;
    for (const QVariant &iv : ctx.value(u"items"_s).toList()) {
        const QVariantMap item = iv.toMap();
        const QStringList tags = item.value(u"tags"_s).toStringList();
        const qlonglong n = item.value(u"n"_s).toLongLong();

        out += u"<li>"_s;
        const QString name = capFirst(item.value(u"name"_s).toString().toLower());
        if (name.isEmpty())
            out += u"none"_s;
        else
            appendEscaped(out, name);
        out += u": "_s;
        QString joined;
        for (qsizetype i = 0; i < tags.size(); ++i) {
            if (i)
                joined += u", "_s;
            appendEscaped(joined, tags.at(i));
        }
        appendEscaped(out, joined.toUpper());
        out += u" ["_s;
        // An n of 2 or 5 gives A, an n of 3 or 4 gives B.
        out += (n + 1) % 3 == 0 ? u"A"_s : u"B"_s;
        out += u"] "_s;
        // Lower-casing and cutting come before title, so only the words that are kept get
        // capitals; escaping comes last, so title never sees an entity.
        appendEscaped(out, title(truncateWords(item.value(u"text"_s).toString().toLower(), 3)));
        out += u" ("_s;
        // The sum of the tag count and n decides the ending: one tag with n = 0 gives "y", two
        // tags with n = 0 give "ies".
        out += tags.size() + n == 1 ? u"y"_s : u"ies"_s;
        out += u")</li>\n"_s;
    }
    out += u"</ul>\n"_s;
    return out;
}

// Uses the steady clock because only differences matter and a change of the system time must not
// disturb them.
long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char **argv)
{
    QString contextPath;
    int repeat = 10;
    double warmupSeconds = 0.3;
    // Options come as key and value pairs, and the bound keeps argv[i + 1] within the arguments.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == "--context")
            contextPath = value;
        else if (key == "--repeat")
            repeat = std::max(1, value.toInt());
        else if (key == "--warmup-seconds")
            warmupSeconds = value.toDouble();
        else if (key != "--workload") {
            // Any key but the four known ones ends here; --workload is accepted and its value
            // ignored.
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    QFile file(contextPath);
    if (contextPath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the context '%s'\n", qPrintable(contextPath));
        return 2;
    }
    const QVariantMap ctx = QJsonDocument::fromJson(file.readAll()).toVariant().toMap();

    const QByteArray output = render(ctx).toUtf8();
    // Volatile, so the compiler cannot drop renders whose result is otherwise unused.
    static volatile qsizetype sink = 0;
    const long long deadline = nowNs() + static_cast<long long>(warmupSeconds * 1e9);
    // The first test guarantees one warm-up render even when the time given is zero.
    for (int warm = 1; warm < 2 || nowNs() < deadline; ++warm)
        sink = sink + render(ctx).size();
    std::vector<long long> samples;
    for (int i = 0; i < repeat; ++i) {
        const long long t0 = nowNs();
        sink = sink + render(ctx).size();
        samples.push_back(nowNs() - t0);
    }
    std::sort(samples.begin(), samples.end());
    const size_t m = samples.size() / 2;
    // An even count takes the mean of the middle two: for 10 samples, samples[4] and samples[5].
    // repeat is at least 1, so there is always a sample.
    const long long median = samples.size() % 2 ? samples[m] : (samples[m - 1] + samples[m]) / 2;
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "compile_ns=na render_ns_median=%lld output_bytes=%lld render_ns_min=%lld renders=%d\n",
                 median, static_cast<long long>(output.size()), samples.front(), repeat);
    return 0;
}
