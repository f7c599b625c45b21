// The quillet_defaultfilters plug-in: hands the standard filters to the engine.
#include "defaultfilters.h"

#include "dates.h"
#include "escapingfilters.h"
#include "htmlfilters.h"
#include "jsonfilters.h"
#include "lists.h"
#include "logic.h"
#include "numbers.h"
#include "stringfilters.h"

#include "freshtable.h"

using namespace Quillet;

namespace
{
using Table = FreshTable<Filter>;
} // namespace

// Only the QObject base is set up here, so creating the library makes no filters; the table comes
// into being at the first filterTable() call. A non-null parent deletes the library with itself,
// as for any QObject, while with the default null parent the creator must delete it. That deletion
// does not reach filters already handed out, since no member keeps track of them.
DefaultFiltersLibrary::DefaultFiltersLibrary(QObject *parent)
    : QObject(parent)
{
}

// The name parameter is left unnamed because it plays no part: whatever is passed, the caller gets
// the same full set. Two calls therefore give two separate sets under equal keys, and each must be
// released by its own caller; dropping the hash alone frees nothing, as QHash does not delete the
// raw pointers it holds. The filters' virtual methods live in this plug-in's binary, so it has to
// stay loaded for as long as one of them is in use.
QHash<QString, Filter *> DefaultFiltersLibrary::filterTable(const QString &)
{
    // Being a static local, the table is built once, on the first call, and then shared by every
    // instance of the library; C++ makes that initialisation thread-safe, and only make() runs on
    // each call. A key is the word a template writes after the bar, so {{ d|timesince }} reaches
    // TimeSinceFilter, and changing a key breaks the templates that use it. Keys must stay
    // distinct, since the returned hash has one filter per name. Where one class serves two names,
    // the bool after it tells them apart: UrlizeFilter takes false for urlize and true for
    // urlizetrunc, and DictSortFilter takes true for dictsortreversed.
    static const Table table({
        // text
        Table::entry<UpperFilter>(QStringLiteral("upper")),
        Table::entry<LowerFilter>(QStringLiteral("lower")),
        Table::entry<CapFirstFilter>(QStringLiteral("capfirst")),
        Table::entry<TitleFilter>(QStringLiteral("title")),
        Table::entry<CutFilter>(QStringLiteral("cut")),
        Table::entry<AddSlashesFilter>(QStringLiteral("addslashes")),
        Table::entry<CenterFilter>(QStringLiteral("center")),
        Table::entry<LJustFilter>(QStringLiteral("ljust")),
        Table::entry<RJustFilter>(QStringLiteral("rjust")),
        Table::entry<EscapeJsFilter>(QStringLiteral("escapejs")),
        Table::entry<LineBreaksFilter>(QStringLiteral("linebreaks")),
        Table::entry<LineBreaksBrFilter>(QStringLiteral("linebreaksbr")),
        Table::entry<LineNumbersFilter>(QStringLiteral("linenumbers")),
        Table::entry<MakeListFilter>(QStringLiteral("make_list")),
        Table::entry<SlugifyFilter>(QStringLiteral("slugify")),
        Table::entry<StripTagsFilter>(QStringLiteral("striptags")),
        Table::entry<RemoveTagsFilter>(QStringLiteral("removetags")),
        Table::entry<TruncateCharsFilter>(QStringLiteral("truncatechars")),
        Table::entry<TruncateWordsFilter>(QStringLiteral("truncatewords")),
        Table::entry<WordCountFilter>(QStringLiteral("wordcount")),
        Table::entry<WordWrapFilter>(QStringLiteral("wordwrap")),
        Table::entry<UrlEncodeFilter>(QStringLiteral("urlencode")),
        Table::entry<StringFormatFilter>(QStringLiteral("stringformat")),
        Table::entry<IriEncodeFilter>(QStringLiteral("iriencode")),
        Table::entry<Phone2NumericFilter>(QStringLiteral("phone2numeric")),
        Table::entry<SplitFilter>(QStringLiteral("split")),
        Table::entry<TrimFilter>(QStringLiteral("trim")),
        Table::entry<ReplaceFilter>(QStringLiteral("replace")),
        // HTML
        Table::entry<UrlizeFilter, false>(QStringLiteral("urlize")),
        Table::entry<UrlizeFilter, true>(QStringLiteral("urlizetrunc")),
        Table::entry<TruncateCharsHtmlFilter>(QStringLiteral("truncatechars_html")),
        Table::entry<TruncateWordsHtmlFilter>(QStringLiteral("truncatewords_html")),
        // JSON
        Table::entry<JsonScriptFilter>(QStringLiteral("json_script")),
        Table::entry<ToJsonFilter>(QStringLiteral("tojson")),
        // escaping
        Table::entry<EscapeFilter>(QStringLiteral("escape")),
        Table::entry<ForceEscapeFilter>(QStringLiteral("force_escape")),
        Table::entry<SafeFilter>(QStringLiteral("safe")),
        Table::entry<SafeSeqFilter>(QStringLiteral("safeseq")),
        Table::entry<EscapeSeqFilter>(QStringLiteral("escapeseq")),
        // lists
        Table::entry<FirstFilter>(QStringLiteral("first")),
        Table::entry<LastFilter>(QStringLiteral("last")),
        Table::entry<JoinFilter>(QStringLiteral("join")),
        Table::entry<LengthFilter>(QStringLiteral("length")),
        Table::entry<LengthIsFilter>(QStringLiteral("length_is")),
        Table::entry<RandomFilter>(QStringLiteral("random")),
        Table::entry<SliceFilter>(QStringLiteral("slice")),
        Table::entry<UnorderedListFilter>(QStringLiteral("unordered_list")),
        Table::entry<DictSortFilter, false>(QStringLiteral("dictsort")),
        Table::entry<DictSortFilter, true>(QStringLiteral("dictsortreversed")),
        Table::entry<ReverseFilter>(QStringLiteral("reverse")),
        Table::entry<SumFilter>(QStringLiteral("sum")),
        Table::entry<UniqueFilter>(QStringLiteral("unique")),
        // logic
        Table::entry<DefaultFilter>(QStringLiteral("default")),
        Table::entry<DefaultIfNoneFilter>(QStringLiteral("default_if_none")),
        Table::entry<DivisibleByFilter>(QStringLiteral("divisibleby")),
        Table::entry<YesNoFilter>(QStringLiteral("yesno")),
        Table::entry<PluralizeFilter>(QStringLiteral("pluralize")),
        // numbers
        Table::entry<AddFilter>(QStringLiteral("add")),
        Table::entry<FloatFormatFilter>(QStringLiteral("floatformat")),
        Table::entry<GetDigitFilter>(QStringLiteral("get_digit")),
        Table::entry<FileSizeFormatFilter>(QStringLiteral("filesizeformat")),
        // dates
        Table::entry<DateFilter>(QStringLiteral("date")),
        Table::entry<TimeFilter>(QStringLiteral("time")),
        Table::entry<TimeSinceFilter>(QStringLiteral("timesince")),
        Table::entry<TimeUntilFilter>(QStringLiteral("timeuntil")),
    });
    // Ownership passes to the caller, which keeps each filter in a shared pointer.
    return table.make();
}
