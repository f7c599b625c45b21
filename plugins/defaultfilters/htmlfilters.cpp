// Filters that read their input as HTML or turn text into it: links, and truncation that keeps tags whole.
#include "htmlfilters.h"

#include "filterhelpers.h"

#include <QtCore/QStringList>

using namespace Quillet;
using namespace Quillet::FilterHelpers;

namespace
{

inline bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The entities the standard escaping writes, read back: a safe input's address has to be encoded as the
// characters it shows, not as its markup.
QString unescapeBasicEntities(QString text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&#x27;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// Host names made of letters, digits and hyphens, at least two labels, none empty.
bool isHostName(QStringView host)
{
    if (host.isEmpty())
        return false;
    int labels = 0;
    for (const QStringView label : host.split(QLatin1Char('.'))) {
        if (label.isEmpty())
            return false;
        for (const QChar c : label) {
            if (!isAsciiAlnum(c) && c != QLatin1Char('-'))
                return false;
        }
        ++labels;
    }
    return labels >= 2;
}

bool isEmailAddress(QStringView word)
{
    const qsizetype at = word.indexOf(QLatin1Char('@'));
    if (at <= 0 || word.indexOf(QLatin1Char('@'), at + 1) >= 0 || word.contains(QLatin1Char(':')))
        return false;
    return isHostName(word.mid(at + 1));
}

// A bare domain is only taken for a link with one of the best-known endings, so that "file.txt" stays text.
bool isBareDomain(QStringView word)
{
    const qsizetype slash = word.indexOf(QLatin1Char('/'));
    const QStringView host = slash < 0 ? word : word.left(slash);
    if (!isHostName(host))
        return false;
    const QStringView tld = host.mid(host.lastIndexOf(QLatin1Char('.')) + 1);
    return tld.compare(QLatin1String("com"), Qt::CaseInsensitive) == 0
        || tld.compare(QLatin1String("org"), Qt::CaseInsensitive) == 0
        || tld.compare(QLatin1String("net"), Qt::CaseInsensitive) == 0;
}

// The address a word links to, or an empty string when it is no address; *mail tells which kind it is.
QString linkTarget(const QString &word, bool *mail)
{
    *mail = false;
    if ((word.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) && word.size() > 7)
        || (word.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) && word.size() > 8))
        return word;
    if (word.startsWith(QLatin1String("www."), Qt::CaseInsensitive) && word.size() > 4)
        return QLatin1String("http://") + word;
    if (isEmailAddress(word)) {
        *mail = true;
        return QLatin1String("mailto:") + word;
    }
    if (isBareDomain(word))
        return QLatin1String("http://") + word;
    return QString();
}

// At most @p length characters, the last an ellipsis when it cut.
QString truncated(const QString &text, int length)
{
    if (codePointCount(text) <= length)
        return text;
    return text.left(codePointOffset(text, length - 1)) + QChar(Ellipsis);
}

// Elements that never have a closing tag.
bool isVoidElement(const QString &name)
{
    static const QStringList names{
        QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),    QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),    QStringLiteral("img"),   QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),
    };
    return names.contains(name);
}

// Open elements deeper than this are not closed after a cut: it keeps the stack, and the search through it for
// each closing tag, small whatever the input.
constexpr qsizetype MaxOpenElements = 100;

// Longest entity read as one character ("&thetasym;" and the longest numeric forms fit).
constexpr qsizetype MaxEntityLength = 32;

// The unit of @p text that starts at @p i: a tag from '<' to the next '>', an entity, or one character.
// Returns whether it is a tag; *end is where the unit ends. @p lastClose, the last '>' of the text, spares a
// search to the end for every '<' after it.
bool nextUnit(const QString &text, qsizetype i, qsizetype lastClose, qsizetype *end)
{
    const QChar c = text.at(i);
    if (c == QLatin1Char('<') && i < lastClose) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
        if (close >= 0) {
            *end = close + 1;
            return true;
        }
    } else if (c == QLatin1Char('&')) {
        qsizetype j = i + 1;
        const qsizetype limit = qMin(text.size(), i + MaxEntityLength);
        while (j < limit && (isAsciiAlnum(text.at(j)) || text.at(j) == QLatin1Char('#')))
            ++j;
        if (j > i + 1 && j < limit && text.at(j) == QLatin1Char(';')) {
            *end = j + 1;
            return false;
        }
    }
    *end = i + (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1);
    return false;
}

// Keeps @p open, the elements open so far, up to date with the tag text[start, end).
void trackTag(const QString &text, qsizetype start, qsizetype end, QStringList *open)
{
    qsizetype nameStart = start + 1;
    const bool closing = nameStart < end && text.at(nameStart) == QLatin1Char('/');
    if (closing)
        ++nameStart;
    qsizetype nameEnd = nameStart;
    while (nameEnd < end && (isAsciiAlnum(text.at(nameEnd)) || text.at(nameEnd) == QLatin1Char('-')))
        ++nameEnd;
    // Comments, declarations and stray '<' name no element.
    if (nameEnd == nameStart)
        return;
    const QString name = text.mid(nameStart, nameEnd - nameStart).toLower();
    if (closing) {
        const qsizetype at = open->lastIndexOf(name);
        if (at >= 0)
            open->erase(open->begin() + at, open->end());
    } else if (!isVoidElement(name) && text.at(end - 2) != QLatin1Char('/') && open->size() < MaxOpenElements) {
        open->append(name);
    }
}

QString closingTags(const QStringList &open)
{
    QString out;
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        out += QLatin1String("</") + open.at(i) + QLatin1Char('>');
    return out;
}

inline bool isSpaceUnit(const QString &text, qsizetype start, qsizetype end)
{
    return end == start + 1 && text.at(start).isSpace();
}

} // namespace

QVariant UrlizeFilter::applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const
{
    int limit = -1;
    if (m_truncating && (!readIntArgument(argument, &limit) || limit < 1))
        return input;
    const SafeString in = getSafeString(input);
    const QString &text = in.string();
    // Text that is not part of a link is written as any text would be.
    auto plain = [&](QStringView part) {
        const SafeString piece(part.toString(), in.isSafe());
        return autoescape ? QString(conditionalEscape(piece).string()) : QString(piece.string());
    };

    static const QString leading = QStringLiteral("([<\"'");
    static const QString trailing = QStringLiteral(".,:;!?)]>\"'");
    QString out;
    out.reserve(text.size() + 64);
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype j = i;
        const bool space = text.at(i).isSpace();
        while (j < text.size() && text.at(j).isSpace() == space)
            ++j;
        const QStringView word = QStringView(text).mid(i, j - i);
        i = j;
        if (space) {
            out += plain(word);
            continue;
        }
        qsizetype from = 0;
        qsizetype to = word.size();
        while (from < to && leading.contains(word.at(from)))
            ++from;
        // A closing parenthesis belongs to the address when it closes one opened inside it.
        qsizetype opened = word.mid(from).count(QLatin1Char('('));
        qsizetype closed = word.mid(from).count(QLatin1Char(')'));
        while (to > from && trailing.contains(word.at(to - 1))) {
            if (word.at(to - 1) == QLatin1Char(')')) {
                if (closed <= opened)
                    break;
                --closed;
            }
            --to;
        }
        const QString middle = in.isSafe() ? unescapeBasicEntities(word.mid(from, to - from).toString())
                                           : word.mid(from, to - from).toString();
        bool mail = false;
        const QString target = linkTarget(middle, &mail);
        if (target.isEmpty()) {
            out += plain(word);
            continue;
        }
        const QString href = escape(percentEncoded(target, "/:?#[]@!$&()*+,;=%")).string();
        const QString shown = limit > 0 ? truncated(middle, limit) : middle;
        out += plain(word.left(from));
        out += QLatin1String("<a href=\"") + href
            + (mail ? QLatin1String("\">") : QLatin1String("\" rel=\"nofollow\">"));
        // The shown address is plain text now (a safe input's entities were read back), so it is escaped again.
        out += (autoescape || in.isSafe()) ? QString(escape(shown).string()) : shown;
        out += QLatin1String("</a>");
        out += plain(word.mid(to));
    }
    return toVariant(SafeString(out, autoescape || in.isSafe()));
}

QVariant TruncateCharsHtmlFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    int length = 0;
    if (!readIntArgument(argument, &length))
        return input;
    const QString text = textOf(input);
    const qsizetype lastClose = text.lastIndexOf(QLatin1Char('>'));
    qsizetype count = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i < text.size(); i = end) {
        if (!nextUnit(text, i, lastClose, &end))
            ++count;
    }
    if (count <= qMax(length, 0))
        return input;
    if (length <= 0)
        return QString();

    QStringList open;
    qsizetype kept = 0;
    qsizetype i = 0;
    for (; i < text.size(); i = end) {
        if (nextUnit(text, i, lastClose, &end)) {
            trackTag(text, i, end, &open);
        } else {
            // The ellipsis takes the place of the last character.
            if (kept == length - 1)
                break;
            ++kept;
        }
    }
    return text.left(i) + QChar(Ellipsis) + closingTags(open);
}

QVariant TruncateWordsHtmlFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    int length = 0;
    if (!readIntArgument(argument, &length))
        return input;
    const QString text = textOf(input);
    const qsizetype lastClose = text.lastIndexOf(QLatin1Char('>'));
    // Tags neither start nor end a word: "a<b>b</b>" is one word.
    qsizetype words = 0;
    bool inWord = false;
    qsizetype end = 0;
    for (qsizetype i = 0; i < text.size(); i = end) {
        if (nextUnit(text, i, lastClose, &end))
            continue;
        const bool space = isSpaceUnit(text, i, end);
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    if (words <= qMax(length, 0))
        return input;
    if (length <= 0)
        return QString();

    // Where the last kept word ends, with the elements open there: tags and spaces after it are dropped.
    QStringList open;
    QStringList openAtCut;
    qsizetype cut = 0;
    words = 0;
    inWord = false;
    for (qsizetype i = 0; i < text.size(); i = end) {
        if (nextUnit(text, i, lastClose, &end)) {
            trackTag(text, i, end, &open);
            continue;
        }
        const bool space = isSpaceUnit(text, i, end);
        if (!space && !inWord) {
            if (words == length)
                break;
            ++words;
        }
        inWord = !space;
        if (inWord && words == length) {
            cut = end;
            openAtCut = open;
        }
    }
    return text.left(cut) + QLatin1Char(' ') + QChar(Ellipsis) + closingTags(openAtCut);
}
