// Text filters: case, padding, lines and words, tags, slugs, URLs, splitting, replacing and printf-style formatting.
#ifndef QUILLET_DEFAULTFILTERS_STRINGFILTERS_H
#define QUILLET_DEFAULTFILTERS_STRINGFILTERS_H

#include "standardfilter.h"

namespace Quillet
{

// {{ s|upper }}: not safe, since upper-casing breaks named entities such as &eacute;
class UpperFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|lower }}
class LowerFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|capfirst }}: the first character in upper case
class CapFirstFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|title }}: every word capitalised, the rest lower case; not safe (entities)
class TitleFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|cut:" " }}: every occurrence of the argument removed; the filter keeps the input's mark itself, since
// cutting a ";" can break entities
class CutFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|addslashes }}: a backslash before every backslash and quote
class AddSlashesFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|center:N }}
class CenterFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|ljust:N }}
class LJustFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|rjust:N }}
class RJustFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|escapejs }}: text made safe for a JavaScript string literal
class EscapeJsFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|linebreaks }}: paragraphs in <p>, single newlines as <br />
class LineBreaksFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|linebreaksbr }}: newlines as <br />
class LineBreaksBrFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|linenumbers }}: every line prefixed with its number
class LineNumbersFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|make_list }}: the characters of the text as a list
class MakeListFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|slugify }}: lower-case ASCII letters, digits, underscores and hyphens
class SlugifyFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|striptags }}: every <...> tag removed
class StripTagsFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|removetags:"b i" }}: the opening and closing tags of the named elements removed
class RemoveTagsFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|truncatechars:N }}: at most N characters, the last an ellipsis when cut
class TruncateCharsFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|truncatewords:N }}: the first N words and " …" when cut
class TruncateWordsFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|wordcount }}
class WordCountFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|wordwrap:N }}: lines broken at spaces to at most N characters where the words allow
class WordWrapFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|urlencode }} / {{ s|urlencode:"/:" }}: percent-encoding; the argument lists characters left alone
class UrlEncodeFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ v|stringformat:"%05.1f" }}: one printf-style conversion of a safe subset; not safe because
// the format may come from a variable (the filter marks its result itself)
class StringFormatFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|iriencode }}: characters that may not appear in a URL percent-encoded, the URL's own syntax left alone
class IriEncodeFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|phone2numeric }}: letters as the digits of a telephone keypad; not safe, since it rewrites entity names
class Phone2NumericFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|split:"," }}: the text cut into a list at every separator, or at white space without one
class SplitFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|trim }}: white space removed from both ends
class TrimFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|replace:"old,new" }}: every occurrence replaced; the filter marks its result itself, since the new text
// comes from the argument
class ReplaceFilter : public StandardFilter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

} // namespace Quillet

#endif
