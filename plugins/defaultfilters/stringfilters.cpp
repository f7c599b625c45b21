// Text filters: case, padding, lines and words, tags, slugs, URLs, splitting and replacing.
#include "stringfilters.h"

#include "filterhelpers.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <algorithm>

using namespace Quillet;
using namespace Quillet::FilterHelpers;

namespace
{

// "\r\n" and lone "\r" become "\n", so that line filters see one kind of break.
QString normalizedNewlines(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    // Pairs are replaced before lone returns. The other way round, "\r\n" would first turn into
    // "\n\n", and the paragraph and line filters would see a blank line that the text never had.
    // Text without any "\r" has already been returned as it came.
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// Compares ranges instead of asking QChar, whose letter and digit tests also accept characters
// outside ASCII. Both slugs and tag names depend on this narrower set.
inline bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The padding filters share their argument checks.
bool readWidth(const QVariant &argument, int *width)
{
    // Only the upper bound is checked here. Zero and negative widths pass, so each caller deals
    // with them: pad() finds no margin to fill and WordWrapFilter tests for a width below 1.
    return readIntArgument(argument, width) && *width <= MaxGeneratedWidth;
}

enum class Alignment { Left, Centre, Right };

// The text padded with spaces to the width the argument gives, in code points; the input itself when the argument
// is no usable width or the text is as wide already.
QVariant pad(const QVariant &input, const QVariant &argument, Alignment alignment)
{
    // Each early return hands back the input variant itself, with its type and any safe mark,
    // while padded text comes back as a plain QString without one.
    int width = 0;
    if (!readWidth(argument, &width))
        return input;
    const QString text = textOf(input);
    // The margin is counted in code points, so a character stored as a surrogate pair takes one
    // column, not two. A width of zero or less gives a margin of zero or less and ends in the
    // return below.
    const qsizetype margin = width - codePointCount(text);
    if (margin <= 0)
        return input;
    // The size check comes before the padded string is built, so an oversized result is never
    // allocated. It adds code units, since those are what the string stores; each padding space is
    // one unit.
    RenderLimits::checkTextSize(text.size() + margin);
    // Centred, the odd space goes where str.center puts it, so centred columns line up the way users of other
    // tools expect.
    qsizetype left = 0;
    // Left alignment keeps left at 0 and puts the whole margin after the text. When centring, an
    // odd margin gives its extra space to the left only if the width is odd too: "ab" in width 5
    // has margin 3 and gets 2 + 1, while "a" in width 4 also has margin 3 but gets 1 + 2.
    if (alignment == Alignment::Right)
        left = margin;
    else if (alignment == Alignment::Centre)
        left = margin / 2 + (margin & width & 1);
    return QString(left, QLatin1Char(' ')) + text + QString(margin - left, QLatin1Char(' '));
}

} // namespace

QVariant UpperFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    // Mapping the whole string lets the result grow, as when "ß" becomes "SS". TitleFilter maps
    // one QChar at a time and cannot do that.
    return textOf(input).toUpper();
}

QVariant LowerFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    return textOf(input).toLower();
}

QVariant CapFirstFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    const QString text = textOf(input);
    if (text.isEmpty())
        return text;
    // The first character may take two code units, so the split point is looked up instead of
    // assumed to be 1; a surrogate pair must not be cut in half.
    const qsizetype first = codePointOffset(text, 1);
    const QString head = text.left(first).toUpper();
    // The size is worked out from the upper-cased head, which may be longer than what it replaces:
    // for "ßa", head is "SS" and first is 1, giving 2 + 2 - 1 = 3 units. The string starts
    // uninitialized, so the two copies below must fill it exactly: the inner one returns the
    // position where the outer one goes on.
    QString out(head.size() + text.size() - first, Qt::Uninitialized);
    std::copy(text.cbegin() + first, text.cend(), std::copy(head.cbegin(), head.cend(), out.data()));
    return out;
}

QVariant TitleFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    const QString text = textOf(input);
    // Each character becomes one, so the result is written into place.
    QString out(text.size(), Qt::Uninitialized);
    QChar *o = out.data();
    bool inWord = false;
    // Holds the source character before c. It starts as a null QChar, which is no letter, so an
    // apostrophe at the very start does not count as being inside a word and "'hello" becomes
    // "'Hello".
    QChar previous;
    for (const QChar c : text) {
        if (c.isLetter()) {
            *o++ = inWord ? c.toLower() : c.toUpper();
            inWord = true;
        } else if (c.isDigit()) {
            // "1st", not "1St"
            *o++ = c;
            inWord = true;
        } else {
            *o++ = c;
            // "they're", not "They'Re"
            inWord = c == QLatin1Char('\'') && previous.isLetter();
        }
        previous = c;
    }
    return out;
}

QVariant CutFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    const QString cut = textOf(argument);
    // An empty cut has nothing to remove, and returning here also keeps the input's type and mark.
    if (cut.isEmpty())
        return input;
    const SafeString in = getSafeString(input);
    QString text = in.string();
    text.remove(cut);
    // Removing text keeps safe text safe, but removing a ";" can leave an entity unterminated, so that it runs
    // into what follows: then the result is escaped again.
    return toVariant(SafeString(text, in.isSafe() && !cut.contains(QLatin1Char(';'))));
}

QVariant AddSlashesFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    const QString text = textOf(input);
    QString out;
    // The extra 8 is only a first guess at the number of backslashes; append() grows the string
    // when there are more.
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        // The backslash is escaped along with the quotes. Otherwise a backslash already in the
        // text would join the one added before a quote, and the two would read as an escaped
        // backslash followed by a bare quote.
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('\''))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

QVariant CenterFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    return pad(input, argument, Alignment::Centre);
}

QVariant LJustFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    return pad(input, argument, Alignment::Left);
}

QVariant RJustFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    return pad(input, argument, Alignment::Right);
}

QVariant EscapeJsFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    static const char hex[] = "0123456789ABCDEF";
    const QString text = textOf(input);
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Besides quotes and the backslash, this covers control characters, characters with a
        // meaning in HTML, and U+2028 and U+2029, which JavaScript treats as line terminators.
        // Each of them is below 0x10000, so one four-digit escape is enough; surrogate halves are
        // not in the set and are copied as they are.
        const bool special = u < 0x20 || u == u'\\' || u == u'\'' || u == u'"' || u == u'<' || u == u'>'
            || u == u'&' || u == u'=' || u == u'-' || u == u';' || u == u'`' || u == 0x2028 || u == 0x2029;
        if (!special) {
            out.append(c);
            continue;
        }
        out.append(QLatin1String("\\u"));
        out.append(QLatin1Char(hex[(u >> 12) & 0xF]));
        out.append(QLatin1Char(hex[(u >> 8) & 0xF]));
        out.append(QLatin1Char(hex[(u >> 4) & 0xF]));
        out.append(QLatin1Char(hex[u & 0xF]));
    }
    return out;
}

QVariant LineBreaksFilter::applyFilter(const QVariant &input, const QVariant &, bool autoescape) const
{
    const SafeString in = getSafeString(input);
    // Escaping has to come before the tags are added, or the filter's own <p> and <br /> would be
    // escaped with the text. The result is marked safe at the end so that those tags survive
    // output.
    const QString text = normalizedNewlines(autoescape ? QString(conditionalEscape(in).string()) : QString(in.string()));
    if (text.isEmpty())
        return toVariant(SafeString(text, SafeString::Safe));

    QString out;
    out.reserve(text.size() + 16);
    const QChar *p = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    // Writes the units in [from, to) as one paragraph and turns each single newline into <br />.
    // The separator depends on out being non-empty, so it stands between paragraphs and never
    // before the first.
    auto paragraph = [&](qsizetype from, qsizetype to) {
        if (!out.isEmpty())
            out.append(QLatin1String("\n\n"));
        out.append(QLatin1String("<p>"));
        for (qsizetype i = from; i < to; ++i) {
            if (p[i] == QLatin1Char('\n'))
                out.append(QLatin1String("<br />"));
            else
                out.append(p[i]);
        }
        out.append(QLatin1String("</p>"));
    };
    for (qsizetype i = 0; i < size; ++i) {
        // Two or more newlines in a row end a paragraph, and the whole run is skipped. In
        // "a\n\n\nb" the run starts at 1, so [0, 1) is written and start becomes 4; the step back
        // to 3 cancels the loop's own increment, so that 'b' is still examined. A single newline
        // is left for the lambda.
        if (p[i] == QLatin1Char('\n') && i + 1 < size && p[i + 1] == QLatin1Char('\n')) {
            paragraph(start, i);
            while (i < size && p[i] == QLatin1Char('\n'))
                ++i;
            start = i;
            --i;
        }
    }
    // What follows the last blank line has no newline run to close it, so it is written here. For
    // text without blank lines this is the only paragraph.
    paragraph(start, size);
    return toVariant(SafeString(out, SafeString::Safe));
}

QVariant LineBreaksBrFilter::applyFilter(const QVariant &input, const QVariant &, bool autoescape) const
{
    const SafeString in = getSafeString(input);
    // As in LineBreaksFilter, the text is escaped before the breaks go in, since <br /> must reach
    // the output as markup.
    QString text = normalizedNewlines(autoescape ? QString(conditionalEscape(in).string()) : QString(in.string()));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br />"));
    return toVariant(SafeString(text, SafeString::Safe));
}

QVariant LineNumbersFilter::applyFilter(const QVariant &input, const QVariant &, bool autoescape) const
{
    const SafeString in = getSafeString(input);
    const QStringList lines = normalizedNewlines(in.string()).split(QLatin1Char('\n'));
    // The width is the digit count of the last line number, so all numbers line up: with 12 lines
    // the first is "01. ", with 9 it is "1. ". Empty text splits into one empty line and still
    // gets a number.
    const int width = int(QString::number(lines.size()).size());
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i)
            out.append(QLatin1Char('\n'));
        out.append(QString::number(i + 1).rightJustified(width, QLatin1Char('0')));
        out.append(QLatin1String(". "));
        // Splitting yields plain strings, so each line is given the input's mark again before
        // escaping. Without it, lines of safe text would be escaped a second time.
        if (autoescape)
            out.append(conditionalEscape(withSafetyOf(lines.at(i), in)).string());
        else
            out.append(lines.at(i));
    }
    return toVariant(SafeString(out, SafeString::Safe));
}

QVariant MakeListFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    QVariantList list;
    // A value that is already a sequence is returned as its list of items; anything else is read
    // as text and split into characters.
    if (sequenceItems(input, &list))
        return list;
    const SafeString in = getSafeString(input);
    const QString &text = in.string();
    list.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        // A surrogate pair is one character.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate();
        // Each character carries the mark of the text it came from, so the pieces of unsafe text
        // are still escaped when they are printed.
        list.append(toVariant(withSafetyOf(text.mid(i, pair ? 2 : 1), in)));
        if (pair)
            ++i;
    }
    return list;
}

QVariant SlugifyFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    // Compatibility decomposition splits "é" into "e" and a combining accent,
    // which the ASCII filter below then drops.
    const QString text = textOf(input).normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(text.size());
    // A separator is only remembered, and written once a later character needs it. Runs therefore
    // collapse to one hyphen, and none appears at the start or the end: "Hello,  World!" becomes
    // "hello-world", with the comma and the exclamation mark dropped without leaving a hyphen.
    bool pendingHyphen = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            continue;
        if (isAsciiAlnum(c) || u == u'_') {
            if (pendingHyphen && !out.isEmpty())
                out.append(QLatin1Char('-'));
            pendingHyphen = false;
            out.append(c.toLower());
        } else if (u == u'-' || c.isSpace()) {
            pendingHyphen = true;
        }
    }
    // Underscores are copied like letters, so they can still stand at either end, as can a hyphen
    // written next to one. Both are trimmed here: "_-a" becomes "a".
    qsizetype from = 0;
    qsizetype to = out.size();
    while (from < to && (out.at(from) == QLatin1Char('_') || out.at(from) == QLatin1Char('-')))
        ++from;
    while (to > from && (out.at(to - 1) == QLatin1Char('_') || out.at(to - 1) == QLatin1Char('-')))
        --to;
    return toVariant(SafeString(out.mid(from, to - from), SafeString::Safe));
}

QVariant StripTagsFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    // One pass suffices: a match runs from a '<' to the first '>' after it, so
    // no '<' left behind can have a '>' after it.
    const QString text = textOf(input);
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), i);
        // Without a further '<', or without a '>' to close it, the rest is ordinary text and is
        // appended after the loop, so "1 < 2" stays whole. For "a<b>c" the loop appends "a" and
        // moves i to 4, and the last append adds "c".
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        out.append(QStringView(text).mid(i, open - i));
        i = close + 1;
    }
    out.append(QStringView(text).mid(i));
    return out;
}

QVariant RemoveTagsFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    const QStringList names = textOf(argument).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return input;
    // One name with any other character makes the filter return its input untouched. The scan
    // below reads names from the same set of characters, so a name outside it could never be
    // matched as a whole.
    for (const QString &name : names) {
        for (const QChar c : name) {
            if (!isAsciiAlnum(c) && c != QLatin1Char('-'))
                return input;
        }
    }

    const QString text = textOf(input);
    const QChar *p = text.constData();
    const qsizetype size = text.size();
    QString out;
    out.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        if (p[i] == QLatin1Char('<')) {
            qsizetype nameStart = i + 1;
            // Skipping the slash lets one name match both the opening and the closing tag.
            if (nameStart < size && p[nameStart] == QLatin1Char('/'))
                ++nameStart;
            qsizetype nameEnd = nameStart;
            while (nameEnd < size && (isAsciiAlnum(p[nameEnd]) || p[nameEnd] == QLatin1Char('-')))
                ++nameEnd;
            // Only a whole name counts: removing "b" keeps <br> and <body>.
            if (nameEnd > nameStart && nameEnd < size
                && (p[nameEnd] == QLatin1Char('>') || p[nameEnd] == QLatin1Char('/') || p[nameEnd].isSpace())
                && names.contains(QStringView(p + nameStart, nameEnd - nameStart), Qt::CaseInsensitive)) {
                const qsizetype close = text.indexOf(QLatin1Char('>'), nameEnd);
                // The tag goes with its attributes, up to the first '>' after the name. If there
                // is none, the '<' is copied like any other character and the scan moves on by
                // one.
                if (close >= 0) {
                    i = close + 1;
                    continue;
                }
            }
        }
        out.append(p[i]);
        ++i;
    }
    return out;
}

QVariant TruncateCharsFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    int length = 0;
    if (!readIntArgument(argument, &length))
        return input;
    const QString text = textOf(input);
    // The clamp makes a negative length behave like zero: empty text is returned as it is, and any
    // other text goes on to the empty result below.
    if (codePointCount(text) <= qMax(length, 0))
        return input;
    if (length <= 0)
        return QString();
    // The ellipsis counts towards the length, so one code point fewer is kept: "abcdefg" with
    // length 5 becomes "abcd…".
    return text.left(codePointOffset(text, length - 1)) + QChar(Ellipsis);
}

namespace
{
// QChar::isSpace, with the printable ASCII characters words mostly consist of settled by two comparisons.
inline bool isWordGap(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u > u' ' && u < 0x7f)
        return false;
    return ch.isSpace();
}
} // namespace

QVariant TruncateWordsFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    int length = 0;
    if (!readIntArgument(argument, &length))
        return input;
    const QString text = textOf(input);
    const QChar *p = text.constData();
    const qsizetype size = text.size();

    // Find where the last kept word ends, whether another word follows, and whether the kept words are already
    // written with one space between each and none before.
    qsizetype i = 0;
    qsizetype keptEnd = 0;
    int words = 0;
    bool cut = false;
    bool singleSpaced = true;
    while (true) {
        const qsizetype gap = i;
        while (i < size && isWordGap(p[i]))
            ++i;
        // Reaching the end here means that only spaces followed the last word. Trailing space
        // alone is therefore no reason to cut.
        if (i == size)
            break;
        if (words == length) {
            cut = true;
            break;
        }
        // Before the first word any space at all spoils the plain copy; between words the gap must
        // be exactly one ' '. A tab or a double space counts as irregular and leads to the
        // rebuilding loop further down.
        if (words == 0 ? i != 0 : (i - gap != 1 || p[gap] != QLatin1Char(' ')))
            singleSpaced = false;
        while (i < size && !isWordGap(p[i]))
            ++i;
        keptEnd = i;
        ++words;
    }
    // Nothing was left out, so the input goes back with its own spacing and mark. A negative
    // length also ends here, because the word count never equals it, and gives an empty string.
    if (!cut)
        return length > 0 ? input : QVariant(QString());
    if (length <= 0)
        return QString();

    // The kept words, one space between each, then " …"; written into one allocation of the largest size.
    QString out(keptEnd + 2, Qt::Uninitialized);
    QChar *o = out.data();
    qsizetype n = 0;
    if (singleSpaced) {
        std::copy(p, p + keptEnd, o);
        n = keptEnd;
    } else {
        // Rebuilds the kept words with single spaces. The gap loop needs no bound, because keptEnd
        // lies directly behind a word character and so stops it in time. Each written space
        // replaces at least one gap character, so n cannot pass keptEnd: "a  b c" cut to 2 words
        // has keptEnd 4 and yields "a b", 3 units.
        for (qsizetype j = 0; j < keptEnd;) {
            while (isWordGap(p[j]))
                ++j;
            if (n > 0)
                o[n++] = QLatin1Char(' ');
            while (j < keptEnd && !isWordGap(p[j]))
                o[n++] = p[j++];
        }
    }
    o[n++] = QLatin1Char(' ');
    o[n++] = QChar(Ellipsis);
    // The buffer was sized for text copied unchanged; after collapsed gaps its tail is still
    // uninitialized and has to be cut off.
    out.truncate(n);
    return out;
}

QVariant WordCountFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    const QString text = textOf(input);
    int count = 0;
    bool inWord = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            // A word is counted at its first character, so runs of spaces, and spaces at either
            // end, add nothing.
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

QVariant WordWrapFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    int width = 0;
    if (!readWidth(argument, &width) || width < 1)
        return input;
    const QStringList lines = normalizedNewlines(textOf(input)).split(QLatin1Char('\n'));
    QString out;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (l)
            out.append(QLatin1Char('\n'));
        const QString &line = lines.at(l);
        // A line that fits keeps its inner spacing exactly. Only longer lines are taken apart into
        // words, which reduces runs of spaces to one.
        if (codePointCount(line) <= width) {
            out.append(line);
            continue;
        }
        // An indented line keeps its indent: it is the start of a paragraph, not space between words.
        qsizetype indent = 0;
        while (indent < line.size() && line.at(indent).isSpace())
            ++indent;
        out.append(QStringView(line).left(indent));
        // Greedy: as many words as fit; a word longer than the width stands alone.
        qsizetype column = indent;
        bool lineStart = true;
        // Only ' ' separates words here, so a tab after the indent stays inside its word. With
        // width 10, "the quick brown" puts "quick" at 3 + 1 + 5 = 9, which fits; "brown" would
        // need 9 + 1 + 5 = 15 and starts a new line. Continuation lines begin at column 0, without
        // the indent.
        for (const QString &word : line.mid(indent).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const qsizetype wordLength = codePointCount(word);
            // The lineStart test keeps a word that is too long from being pushed down again and
            // leaving an empty line above it.
            if (!lineStart && column + 1 + wordLength > width) {
                out.append(QLatin1Char('\n'));
                column = 0;
                lineStart = true;
            }
            if (!lineStart) {
                out.append(QLatin1Char(' '));
                ++column;
            }
            out.append(word);
            column += wordLength;
            lineStart = false;
        }
    }
    return out;
}

QVariant UrlEncodeFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    QByteArray keep("/");
    // An argument replaces the default instead of adding to it, so an empty one leaves "/" encoded
    // as well.
    if (argument.isValid()) {
        keep.clear();
        for (const QChar c : textOf(argument)) {
            // The list holds single bytes, so only ASCII characters can be named in it. Narrowing
            // a larger code to char would put some unrelated byte there.
            if (c.unicode() < 0x80)
                keep.append(char(c.unicode()));
        }
    }
    // Percent-encoded output is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(textOf(input), keep));
}

QVariant IriEncodeFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    // The characters with a meaning in a URL stay, as does '%', so that an encoded address is not encoded twice.
    return percentEncoded(textOf(input), "/#%[]=:;$&()+,!?*@'");
}

QVariant Phone2NumericFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    // One digit for each of the 26 letters, indexed by the distance from 'a' or 'A': 'd' is at 3
    // and gives '3'. The range checks below keep the index within 0 to 25, and other characters
    // stay as they are.
    static const char keypad[] = "22233344455566677778889999";
    QString text = textOf(input);
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QLatin1Char(keypad[u - u'a']);
        else if (u >= u'A' && u <= u'Z')
            c = QLatin1Char(keypad[u - u'A']);
    }
    return text;
}

QVariant SplitFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    if (!isString(input))
        return input;
    const SafeString in = getSafeString(input);
    const QString separator = textOf(argument);
    // A separator that was given but is empty leaves the input whole. Past this point, an empty
    // separator means that no argument was given.
    if (argument.isValid() && separator.isEmpty())
        return input;
    const QString text = in.string();
    // Without an argument the text is split at runs of whitespace, and blank text gives an empty
    // list. With a separator, empty pieces are kept: "a,,b" split at "," gives "a", "" and "b".
    const QStringList parts = separator.isEmpty() ? text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                                  : text.split(separator);
    // Pieces of safe text stay safe, unless cutting at ";" split an entity.
    const bool safe = in.isSafe() && !separator.contains(QLatin1Char(';'));
    QVariantList list;
    list.reserve(parts.size());
    for (const QString &part : parts)
        list.append(toVariant(SafeString(part, safe)));
    return list;
}

QVariant TrimFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    return textOf(input).trimmed();
}

QVariant ReplaceFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    const SafeString arg = getSafeString(argument);
    const QString pair = arg.string();
    const qsizetype comma = pair.indexOf(QLatin1Char(','));
    // Covers both a missing comma and nothing before it; there is then no text to search for. Only
    // the first comma divides the pair, so "a,b,c" replaces "a" with "b,c", and "a," deletes each
    // "a".
    if (comma <= 0)
        return input;
    const QString before = pair.left(comma);
    const QString after = pair.mid(comma + 1);
    const SafeString in = getSafeString(input);
    QString text = in.string();
    // The result may grow by at most the widths the other filters produce.
    const qsizetype growth = text.count(before) * (after.size() - before.size());
    if (growth > MaxGeneratedWidth)
        return input;
    text.replace(before, after);
    // Trusted only when both the text and the replacement are, and no entity lost its ";".
    return toVariant(SafeString(text, in.isSafe() && arg.isSafe() && !before.contains(QLatin1Char(';'))));
}
