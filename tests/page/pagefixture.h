// The realistic page shared by its test and its benchmark: generated records and the page written by hand.
#ifndef QUILLET_TESTS_PAGEFIXTURE_H
#define QUILLET_TESTS_PAGEFIXTURE_H

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace PageFixture
{

// Works without the library's own escaping, so a page built with it can serve as an independent
// expected value.
inline QString escape(const QString &text)
{
    QString out;
    // Leaves an eighth of the length for replacements, 90 characters for a text of 80. It is only
    // a starting capacity; the string grows if more is needed.
    out.reserve(text.size() + text.size() / 8);
    // Each input character is looked at once and the output is never rescanned, so ampersands
    // added by a replacement are not escaped again.
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// Records whose texts carry markup and whose stock covers every branch of the page's if tag.
inline QVariantHash context(int records)
{
    static const char *const first[] = {"alice", "bob", "carol", "dave", "erin", "frank", "grace"};
    static const char *const last[] = {"smith", "o'neil", "jones", "brown", "taylor"};
    QVariantList list;
    list.reserve(records);
    for (int i = 0; i < records; ++i) {
        // The cycles of 7 and 5 give 35 different names before repeating. Record 1 is "bob
        // o'neil", whose apostrophe has to be escaped.
        const QString name = QString::fromLatin1(first[i % 7]) + QLatin1Char(' ') + QString::fromLatin1(last[i % 5]);
        QVariantHash r;
        r.insert(QStringLiteral("name"), name);
        r.insert(QStringLiteral("email"), QStringLiteral("User.%1@Example.ORG").arg(i));
        // Prices run from 0.00 to 999.99: record 1 gets 37.19, and record 27 wraps from 100413 to
        // 413, giving 4.13.
        r.insert(QStringLiteral("price"), (i * 3719 % 100000) / 100.0);
        // Every third record, starting with 0, has a one-word note. The others have seven words,
        // so render() cuts them after the fifth.
        r.insert(QStringLiteral("note"),
                 i % 3 ? QStringLiteral("Note <i>number</i> %1 for A&B stock report").arg(i) : QStringLiteral("short"));
        r.insert(QStringLiteral("tags"), QVariantList{QStringLiteral("t%1").arg(i % 4), QStringLiteral("x&y")});
        // Ranges from -2 to 22: remainders 0 to 2 give no stock, 3 to 12 give 1 to 10, and 13 to
        // 24 give more than 10.
        r.insert(QStringLiteral("stock"), i % 25 - 2);
        list.append(r);
    }
    return {
        {QStringLiteral("site"), QVariantHash{{QStringLiteral("name"), QStringLiteral("Tools & <More>")},
                                              {QStringLiteral("year"), 2024}}},
        {QStringLiteral("user"), QVariantHash{{QStringLiteral("name"), QString()}}},
        {QStringLiteral("title"), QStringLiteral("Price list")},
        {QStringLiteral("records"), list},
    };
}

// The page as the templates describe it, built by QString appends: the limit without interpretation.
inline QString render(const QVariantHash &c)
{
    const QVariantHash site = c.value(QStringLiteral("site")).toHash();
    // Escaped once and reused in the title, the heading and the footer; escaping it again there
    // would damage the entities.
    const QString siteName = escape(site.value(QStringLiteral("name")).toString());
    const QVariantList records = c.value(QStringLiteral("records")).toList();
    QString out;
    // An estimate of 220 characters per row plus the frame, 220,512 for 1,000 records. It affects
    // reallocation only, not the result.
    out.reserve(records.size() * 220 + 512);
    out += QLatin1String("<!DOCTYPE html>\n<html>\n<head><title>");
    // Upper-casing comes before escaping, since the other order would also change the letters of
    // the entities.
    out += escape(c.value(QStringLiteral("title")).toString().toUpper());
    out += QLatin1String(" | ");
    out += siteName;
    out += QLatin1String("</title></head>\n<body>\n<header><h1>");
    out += siteName;
    out += QLatin1String("</h1><p>");
    const QString user = c.value(QStringLiteral("user")).toHash().value(QStringLiteral("name")).toString();
    // The fixture's user name is empty, so its page shows the fallback.
    out += user.isEmpty() ? QStringLiteral("Guest") : escape(user);
    out += QLatin1String("</p></header>\n\n<main>\n<table>\n");
    for (int i = 0; i < records.size(); ++i) {
        const QVariantHash r = records.at(i).toHash();
        out += QLatin1String("<tr class=\"");
        // The index starts at 0 but the printed number at 1, so index 0 is row 1 and "odd".
        out += i % 2 ? QLatin1String("even") : QLatin1String("odd");
        out += QLatin1String("\"><td>");
        out += QString::number(i + 1);
        out += QLatin1String("</td><td>");
        QStringList words = r.value(QStringLiteral("name")).toString().split(QLatin1Char(' '));
        // The reference lets the loop edit the list in place. Only the first character of each
        // space-separated word is raised: "o'neil" becomes "O'neil".
        for (QString &word : words)
            word = word.left(1).toUpper() + word.mid(1).toLower();
        out += escape(words.join(QLatin1Char(' ')));
        out += QLatin1String("</td><td>");
        out += escape(r.value(QStringLiteral("email")).toString().toLower());
        out += QLatin1String("</td><td>");
        out += QString::number(r.value(QStringLiteral("price")).toDouble(), 'f', 2);
        out += QLatin1String("</td><td>");
        const QStringList noteWords = r.value(QStringLiteral("note")).toString().split(QLatin1Char(' '));
        // Words are counted in the raw text and escaped after the cut. A note of exactly five
        // words stays whole; only longer ones get the ellipsis.
        out += escape(noteWords.size() > 5 ? QStringList(noteWords.mid(0, 5)).join(QLatin1Char(' ')) + QStringLiteral(" \u2026")
                                           : noteWords.join(QLatin1Char(' ')));
        out += QLatin1String("</td><td>");
        QStringList tags;
        for (const QVariant &tag : r.value(QStringLiteral("tags")).toList())
            tags.append(escape(tag.toString()));
        // Tags are already escaped one by one, so the joined text is appended as it is.
        out += tags.join(QLatin1String(", "));
        out += QLatin1String("</td><td>");
        const int stock = r.value(QStringLiteral("stock")).toInt();
        // The larger limit is tested first: 11 is "plenty", 10 is "10 left", and zero or a
        // negative number falls through to "none".
        if (stock > 10)
            out += QLatin1String("plenty");
        else if (stock > 0)
            out += QString::number(stock) + QLatin1String(" left");
        else
            out += QLatin1String("none");
        out += QLatin1String("</td></tr>\n");
    }
    out += QLatin1String("</table>\n</main>\n<footer>&copy; ");
    out += QString::number(site.value(QStringLiteral("year")).toInt());
    out += QLatin1Char(' ');
    out += siteName;
    out += QLatin1String(" | ");
    // Taken from the list itself, so an empty list yields an empty table and "0 records".
    out += QString::number(records.size());
    out += QLatin1String(" records</footer>\n</body>\n</html>\n");
    return out;
}

} // namespace PageFixture

#endif
