// Lexer: a one-pass state machine over the UTF-16 code units of a template.
#include "core/lexer_p.h"

#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <algorithm>
#include <iterator>

using namespace Quillet;

namespace
{

// Every state sits below an implicit top state ("running") whose only
// transition is the end-of-input one; "done" is implicit as well.
enum State : quint8 {
    Text,            // literal text
    LineStart,       // smart trim only: after a newline, only white space since
    OpenBrace,       // after a '{' in text
    OpenVariable,    // right after "{{"
    InBlockTag,      // inside "{% ..."
    InComment,       // inside "{# ..."
    InVariable,      // inside "{{ ..."
    BlockClosing,    // after a '%' inside a block tag
    CommentClosing,  // after a '#' inside a comment
    VariableClosing, // after a '}' inside a variable tag
    TagEnd,          // smart trim only: just after a tag's closing '}'
    TagEndSpace      // smart trim only: white space (no newline) since the tag's '}'
};

// To the state machine the three kinds of tag differ only in the first character of their closer. One row per
// kind, in the order of the in-tag states and of the closing states: either state finds its row by its distance
// from the first of them.
struct TagKind {
    State inside;
    State closing;
    char16_t closer;
};

constexpr TagKind tagKinds[] = {
    {InBlockTag, BlockClosing, u'%'},
    {InComment, CommentClosing, u'#'},
    {InVariable, VariableClosing, u'}'},
};

constexpr bool rowsFollowStates()
{
    for (int i = 0; i < int(std::size(tagKinds)); ++i) {
        if (tagKinds[i].inside != InBlockTag + i || tagKinds[i].closing != BlockClosing + i)
            return false;
    }
    return true;
}
static_assert(rowsFollowStates(), "tagKinds must list the tags in the order of their states");

// Index of the first a or b at or after pos, or size. The states that wait
// for a delimiter do nothing for any other character, so they skip in bulk.
inline qsizetype skipTo(const char16_t *data, qsizetype pos, qsizetype size, char16_t a, char16_t b)
{
    while (pos < size && data[pos] != a && data[pos] != b)
        ++pos;
    return pos;
}

inline bool isSpace(char16_t c)
{
    return QChar::isSpace(c);
}

// What the white-space markers remove: spaces, tabs and line breaks, not the other Unicode spaces (a no-break
// space in HTML is content).
inline bool isTrimmedSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// The inside of a tag, between its two-character opener and closer, without its white-space markers: a '-'
// right after the opener removes the white space in front of the tag, one right before the closer the white
// space after it. In a variable tag the marker must stand apart from the expression, so that {{-1}} is -1.
struct TagInside {
    QStringView content;
    bool trimBefore = false;
    bool trimAfter = false;
};

TagInside insideOf(QStringView inner, QChar kind)
{
    TagInside tag;
    const bool spaced = kind == u'{';
    if (inner.startsWith(u'-') && (!spaced || (inner.size() > 1 && isTrimmedSpace(inner.at(1))))) {
        tag.trimBefore = true;
        inner = inner.mid(1);
    }
    if (inner.endsWith(u'-') && (!spaced || (inner.size() > 1 && isTrimmedSpace(inner.at(inner.size() - 2))))) {
        tag.trimAfter = true;
        inner.chop(1);
    }
    tag.content = inner.trimmed();
    return tag;
}

// The closing tag of a verbatim body that @p content opens, or nothing when it opens none.
QString verbatimEnd(const QString &content)
{
    if (!content.startsWith(QLatin1String("verbatim")))
        return QString();
    const QStringList words = content.simplified().split(QLatin1Char(' '));
    if (words.first() != QLatin1String("verbatim") || words.size() > 2)
        return QString();
    return QLatin1String("end") + words.join(QLatin1Char(' '));
}

} // namespace

Lexer::Lexer(const QString &templateString)
    : m_templateString(templateString)
{
}

Lexer::~Lexer() = default;

void Lexer::clearMarkers()
{
    m_startSyntaxPosition = -1;
    m_endSyntaxPosition = -1;
    m_newlinePosition = -1;
}

void Lexer::markStartSyntax()
{
    m_startSyntaxPosition = m_position;
}

void Lexer::markEndSyntax()
{
    m_endSyntaxPosition = m_position + 1;
}

void Lexer::markNewline()
{
    m_newlinePosition = m_position;
    m_lineStart = m_position + 1;
    ++m_lineCount;
}

// The 1-based column of @p position on the current line, in code points: the second half of a surrogate pair
// does not count. (A stray low surrogate, which only text built by hand can hold, does not count either.)
int Lexer::columnAt(qsizetype position)
{
    if (m_columnIndex < m_lineStart || m_columnIndex > position) {
        m_columnIndex = m_lineStart;
        m_lowSurrogates = 0;
    }
    const char16_t *const data = reinterpret_cast<const char16_t *>(m_templateString.constData());
    qsizetype lowSurrogates = m_lowSurrogates;
    for (qsizetype i = m_columnIndex; i < position; ++i)
        lowSurrogates += QChar::isLowSurrogate(data[i]);
    m_lowSurrogates = lowSurrogates;
    m_columnIndex = position;
    return int(position - m_lineStart - lowSurrogates + 1);
}

// Cuts the pending text, and the tag after it when the marks describe one
// that lies wholly in the pending text; otherwise everything up to here is text.
void Lexer::finalizeToken()
{
    const bool validSyntax = m_endSyntaxPosition > m_startSyntaxPosition && m_startSyntaxPosition >= m_textStart;
    finalizeToken(validSyntax ? m_startSyntaxPosition - 1 : m_position, validSyntax);
}

// Cuts the pending text and the tag, dropping the newline and indentation in
// front of the tag when that newline lies in the pending text.
void Lexer::finalizeTokenWithTrimmedWhitespace()
{
    qsizetype nextPosition = m_startSyntaxPosition - 1;
    if (m_newlinePosition >= m_textStart && m_newlinePosition >= 0)
        nextPosition = qMin(nextPosition, m_newlinePosition);
    finalizeToken(nextPosition, true);
}

// Whether the tag the marks describe is the block tag that ends the current verbatim body.
bool Lexer::closesVerbatim() const
{
    if (m_templateString.at(m_startSyntaxPosition) != u'%')
        return false;
    return insideOf(tagInner(), u'%').content.toString().simplified() == m_verbatimEnd;
}

// Between the two-character opener and the two-character closer of the tag the marks describe.
QStringView Lexer::tagInner() const
{
    const qsizetype length = m_endSyntaxPosition - m_startSyntaxPosition - 3;
    Q_ASSERT(length >= 0);
    return QStringView(m_templateString).mid(m_startSyntaxPosition + 1, qMax<qsizetype>(0, length));
}

namespace
{
// Texts up to this length share blocks of blockLength characters.
constexpr qsizetype pooledTextLength = 256;
constexpr qsizetype blockLength = 1024;
} // namespace

// Appends the text token for [start, end) of the template; its content comes in fillTexts().
void Lexer::cutText(Token &text, qsizetype start, qsizetype end)
{
    // Empty and long texts are cut at once (the whole template shares its data); the short ones are packed.
    if (start == end || end - start > pooledTextLength || end - start == m_templateString.size())
        text.content = m_templateString.mid(start, end - start);
    else
        m_textRanges.append(TextRange{m_tokens.size(), start, end - start});
    m_tokens.append(std::move(text));
}

// The texts of a template, in order, in a few blocks that they share: a render reads them one after the
// other, and a compilation makes one allocation per block, not one per text. A text that is changed later gets
// a block as large as the room in front of it in its shared one, so the blocks stay small. Each text is followed
// by a terminator in its block, as a string's own data is: utf16() hands the text out as terminated.
void Lexer::fillTexts()
{
    const char16_t *const in = reinterpret_cast<const char16_t *>(m_templateString.constData());
    for (qsizetype first = 0; first < m_textRanges.size();) {
        qsizetype total = m_textRanges.at(first).length + 1;
        qsizetype last = first + 1;
        while (last < m_textRanges.size() && total + m_textRanges.at(last).length + 1 <= blockLength)
            total += m_textRanges.at(last++).length + 1;
        QString block(total, Qt::Uninitialized);
        char16_t *const out = reinterpret_cast<char16_t *>(block.data());
        qsizetype offset = 0;
        for (qsizetype i = first; i < last; ++i) {
            const TextRange &range = m_textRanges.at(i);
            std::copy_n(in + range.start, range.length, out + offset);
            out[offset + range.length] = u'\0';
            QString::DataPointer slice = block.data_ptr();
            slice.ptr += offset;
            slice.size = range.length;
            m_tokens[range.token].content = QString(std::move(slice));
            offset += range.length + 1;
        }
        first = last;
    }
    m_textRanges.clear();
}

void Lexer::finalizeToken(qsizetype nextPosition, bool processSyntax)
{
    // Inside a verbatim body every other tag stays in the pending text, which is cut at the closing tag.
    // Such a tag is content, so smart trim must not cut the text in front of it.
    if (processSyntax && !m_verbatimEnd.isEmpty() && !closesVerbatim()) {
        m_newlinePosition = -1;
        return;
    }
    Q_ASSERT(nextPosition >= m_textStart);
    // The tag opens one character before its marked start.
    const int column = columnAt(processSyntax ? m_startSyntaxPosition - 1 : qMin(m_position, m_templateString.size()));
    Token text;
    text.tokenType = TextToken;
    text.lineNumber = m_lineCount;
    text.columnNumber = column;
    // Cut by position, so that a text that is the whole template shares its data.
    qsizetype start = m_textStart;
    qsizetype end = qMax(start, nextPosition);
    if (m_trimNextText) {
        while (start < end && isTrimmedSpace(m_templateString.at(start)))
            ++start;
        m_trimNextText = false;
    }
    m_textStart = nextPosition;

    if (!processSyntax) {
        cutText(text, start, end);
        return;
    }

    // The markers work on the text as smart trim left it, so that what either removes is gone; the state
    // machine has decided about smart trim from the text as written.
    const QChar kind = m_templateString.at(m_startSyntaxPosition);
    const TagInside inside = insideOf(tagInner(), kind);
    if (inside.trimBefore) {
        while (end > start && isTrimmedSpace(m_templateString.at(end - 1)))
            --end;
    }
    m_trimNextText = inside.trimAfter;
    cutText(text, start, end);

    m_textStart = m_endSyntaxPosition;
    if (kind == u'#')
        return; // comments leave no token

    Token tag;
    tag.tokenType = kind == u'{' ? VariableToken : BlockToken;
    tag.lineNumber = m_lineCount;
    tag.columnNumber = column;
    tag.content = inside.content.toString();
    if (tag.tokenType == BlockToken)
        m_verbatimEnd = m_verbatimEnd.isEmpty() ? verbatimEnd(tag.content) : QString();
    m_tokens.append(std::move(tag));
}

QList<Token> Lexer::tokenize(bool smartTrim)
{
    m_tokens.clear();
    m_textRanges.clear();
    m_lineCount = 0;
    m_position = 0;
    m_textStart = 0;
    m_lineStart = 0;
    m_columnIndex = 0;
    m_lowSurrogates = 0;
    m_verbatimEnd.clear();
    m_trimNextText = false;
    clearMarkers();

    const char16_t *const data = reinterpret_cast<const char16_t *>(m_templateString.constData());
    const qsizetype size = m_templateString.size();

    // Entering Text runs its entry action, which clears the marks.
    const auto enterText = [this](State &state) {
        clearMarkers();
        state = Text;
    };
    // Every newline inside a tag, after a lone '{' or in text goes here.
    const auto afterNewline = [&](State &state) {
        markNewline();
        if (smartTrim)
            state = LineStart;
        else
            enterText(state);
    };
    // A tag's closing '}'. Without smart trim the tag is cut at once and the
    // machine falls through to Text; with it the tag waits in TagEnd until the
    // rest of the line decides about trimming.
    const auto closeTag = [&](State &state) {
        markEndSyntax();
        if (smartTrim) {
            state = TagEnd;
        } else {
            finalizeToken();
            enterText(state);
        }
    };

    // Text runs up to the next '{' or line feed. Short runs end within a few characters; for a longer one each
    // is found with the string search, which scans many characters a step, and a position found stays the next
    // one until the machine passes it.
    const QStringView view(m_templateString);
    qsizetype nextBrace = -1;
    qsizetype nextNewline = -1;
    const auto nextOf = [&](qsizetype &next, char16_t c, qsizetype from) {
        if (next < from) {
            next = view.indexOf(QChar(c), from);
            if (next < 0)
                next = size;
        }
        return next;
    };
    const auto textEnd = [&](qsizetype from) {
        const qsizetype near = qMin(size, from + 32);
        const qsizetype end = skipTo(data, from, near, u'{', u'\n');
        if (end < near || near == size)
            return end;
        return qMin(nextOf(nextBrace, u'{', near), nextOf(nextNewline, u'\n', near));
    };

    State state = smartTrim ? LineStart : Text;

    while (m_position < size) {
        const char16_t c = data[m_position];
        switch (state) {
        case Text:
            if (c == u'{') {
                state = OpenBrace;
            } else if (c == u'\n') {
                afterNewline(state);
            } else {
                m_position = textEnd(m_position + 1);
                continue;
            }
            break;
        case LineStart:
            if (c == u'\n')
                markNewline();
            else if (c == u'{')
                state = OpenBrace;
            else if (!isSpace(c))
                enterText(state);
            break;
        case OpenBrace:
            if (c == u'%') {
                markStartSyntax();
                state = InBlockTag;
            } else if (c == u'#') {
                markStartSyntax();
                state = InComment;
            } else if (c == u'{') {
                markStartSyntax();
                state = OpenVariable;
            } else if (c == u'\n') {
                afterNewline(state);
            } else {
                enterText(state);
            }
            break;
        case OpenVariable:
            if (c == u'%') {
                markStartSyntax();
                state = InBlockTag;
            } else if (c == u'#') {
                markStartSyntax();
                state = InComment;
            } else if (c == u'\n') {
                afterNewline(state);
            } else {
                state = InVariable;
            }
            break;
        case InBlockTag:
        case InComment:
        case InVariable: {
            const TagKind &kind = tagKinds[state - InBlockTag];
            if (c == u'\n') {
                afterNewline(state);
            } else if (c == kind.closer) {
                state = kind.closing;
            } else {
                m_position = skipTo(data, m_position + 1, size, kind.closer, u'\n');
                continue;
            }
            break;
        }
        // In the closing states the newline test comes first, so a newline
        // never counts as "not '}'": a tag cannot span lines.
        case BlockClosing:
        case CommentClosing:
        case VariableClosing:
            if (c == u'\n')
                afterNewline(state);
            else if (c == u'}')
                closeTag(state);
            else // back inside the tag that this closer belonged to
                state = tagKinds[state - BlockClosing].inside;
            break;
        case TagEnd:
        case TagEndSpace:
            if (c == u'\n') {
                // Only white space followed the tag: trim in front of it.
                finalizeTokenWithTrimmedWhitespace();
                markNewline();
                state = LineStart;
            } else if (c == u'{') {
                finalizeToken();
                m_startSyntaxPosition = m_position;
                state = OpenBrace;
            } else if (!isSpace(c)) {
                finalizeToken();
                enterText(state);
            } else {
                state = TagEndSpace;
            }
            break;
        }
        ++m_position;
    }

    // End of input: a tag still pending under smart trim is trimmed (nothing
    // but white space follows it); otherwise the rest is cut as it stands.
    m_position = size;
    if (state == TagEnd || state == TagEndSpace)
        finalizeTokenWithTrimmedWhitespace();
    else
        finalizeToken();
    // An unclosed verbatim body: a pending tag at the end was not cut, so its text is still to come.
    if (!m_verbatimEnd.isEmpty() && m_textStart < size)
        finalizeToken(size, false);

    fillTexts();
    return m_tokens;
}
