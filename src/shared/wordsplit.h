// How a tag's content splits into items: shared by the library's AbstractNodeFactory::smartSplit() and the
// standard tags' split into views (plugins/common/tagutils.h), so that both find the same items. Header only, and
// not installed.
#ifndef QUILLET_SHARED_WORDSPLIT_H
#define QUILLET_SHARED_WORDSPLIT_H

#include <QtCore/qglobal.h>

namespace Quillet
{
namespace WordSplit
{

// The white space that separates items: the ASCII kind only.
inline bool isSplitSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

inline bool isQuote(char16_t c)
{
    return c == u'"' || c == u'\'';
}

// The end of the quoted string that opens at @p pos, or -1 when it is not closed. Inside, a backslash takes
// the next character along, except a line feed.
inline qsizetype quotedEnd(const char16_t *data, qsizetype pos, qsizetype size)
{
    const char16_t quote = data[pos++];
    while (pos < size) {
        const char16_t c = data[pos];
        if (c == quote)
            return pos + 1;
        if (c == u'\\') {
            if (pos + 1 >= size || data[pos + 1] == u'\n')
                return -1;
            pos += 2;
        } else {
            ++pos;
        }
    }
    return -1;
}

// The end of the item that starts at @p pos, a character that is not white space. The first form that fits
// makes the item ("white space" is ASCII only):
//   item     = { plain } quoted { plain | quoted } | nonSpace { nonSpace }
//   quoted   = '"' { character - ( '"' | "\" ) | escape } '"' | "'" { character - ( "'" | "\" ) | escape } "'"
//   escape   = "\" ( character - newline )
//   plain    = nonSpace - ( '"' | "'" )                  nonSpace = character - white space
// Every run is taken whole: a quoted string that is not closed ends the first form before it.
inline qsizetype itemEnd(const char16_t *data, qsizetype pos, qsizetype size)
{
    qsizetype end = pos;
    while (end < size && !isSplitSpace(data[end]) && !isQuote(data[end]))
        ++end;
    qsizetype quoted = -1;
    while (end < size && isQuote(data[end])) {
        const qsizetype closed = quotedEnd(data, end, size);
        if (closed < 0)
            break;
        end = closed;
        while (end < size && !isSplitSpace(data[end]) && !isQuote(data[end]))
            ++end;
        quoted = end;
    }
    if (quoted >= 0)
        return quoted;
    end = pos;
    while (end < size && !isSplitSpace(data[end]))
        ++end;
    return end;
}

} // namespace WordSplit
} // namespace Quillet

#endif
