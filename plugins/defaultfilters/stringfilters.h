// Text filters: case, padding, lines and words, tags, slugs, URLs, splitting, replacing and printf-style formatting.
#ifndef QUILLET_DEFAULTFILTERS_STRINGFILTERS_H
#define QUILLET_DEFAULTFILTERS_STRINGFILTERS_H

#include <quillet/filter.h>

namespace Quillet
{

// {{ s|upper }}: not safe, since upper-casing breaks named entities such as &eacute;
class UpperFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|lower }}
class LowerFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|capfirst }}: the first character in upper case
class CapFirstFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|title }}: every word capitalised, the rest lower case; not safe (entities)
class TitleFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|cut:" " }}: every occurrence of the argument removed; the filter keeps the input's mark itself, since
// cutting a ";" can break entities
class CutFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|addslashes }}: a backslash before every backslash and quote
class AddSlashesFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|center:N }}
class CenterFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|ljust:N }}
class LJustFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|rjust:N }}
class RJustFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|escapejs }}: text made safe for a JavaScript string literal
class EscapeJsFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|linebreaks }}: paragraphs in <p>, single newlines as <br />
class LineBreaksFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|linebreaksbr }}: newlines as <br />
class LineBreaksBrFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|linenumbers }}: every line prefixed with its number
class LineNumbersFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|make_list }}: the characters of the text as a list
class MakeListFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|slugify }}: lower-case ASCII letters, digits, underscores and hyphens
class SlugifyFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|striptags }}: every <...> tag removed
class StripTagsFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|removetags:"b i" }}: the opening and closing tags of the named elements removed
class RemoveTagsFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|truncatechars:N }}: at most N characters, the last an ellipsis when cut
class TruncateCharsFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|truncatewords:N }}: the first N words and " …" when cut
class TruncateWordsFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|wordcount }}
class WordCountFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|wordwrap:N }}: lines broken at spaces to at most N characters where the words allow
class WordWrapFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|urlencode }} / {{ s|urlencode:"/:" }}: percent-encoding; the argument lists characters left alone
class UrlEncodeFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ v|stringformat:"%05.1f" }}: one printf-style conversion of a safe subset; not safe because
// the format may come from a variable (the filter marks its result itself)
class StringFormatFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|iriencode }}: characters that may not appear in a URL percent-encoded, the URL's own syntax left alone
class IriEncodeFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|phone2numeric }}: letters as the digits of a telephone keypad; not safe, since it rewrites entity names
class Phone2NumericFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|split:"," }}: the text cut into a list at every separator, or at white space without one
class SplitFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

// {{ s|trim }}: white space removed from both ends
class TrimFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
    bool isSafe() const override { return true; }
};

// {{ s|replace:"old,new" }}: every occurrence replaced; the filter marks its result itself, since the new text
// comes from the argument
class ReplaceFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;
};

} // namespace Quillet

#endif
