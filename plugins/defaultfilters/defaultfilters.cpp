// The quillet_defaultfilters plug-in: hands the standard filters to the engine.
#include "defaultfilters.h"

#include "dates.h"
#include "escapingfilters.h"
#include "lists.h"
#include "logic.h"
#include "numbers.h"
#include "stringfilters.h"

using namespace Quillet;

DefaultFiltersLibrary::DefaultFiltersLibrary(QObject *parent)
    : QObject(parent)
{
}

QHash<QString, Filter *> DefaultFiltersLibrary::filterTable(const QString &)
{
    // Ownership passes to the caller, which keeps each filter in a shared pointer.
    return {
        // text
        {QStringLiteral("upper"), new UpperFilter},
        {QStringLiteral("lower"), new LowerFilter},
        {QStringLiteral("capfirst"), new CapFirstFilter},
        {QStringLiteral("title"), new TitleFilter},
        {QStringLiteral("cut"), new CutFilter},
        {QStringLiteral("addslashes"), new AddSlashesFilter},
        {QStringLiteral("center"), new CenterFilter},
        {QStringLiteral("ljust"), new LJustFilter},
        {QStringLiteral("rjust"), new RJustFilter},
        {QStringLiteral("escapejs"), new EscapeJsFilter},
        {QStringLiteral("linebreaks"), new LineBreaksFilter},
        {QStringLiteral("linebreaksbr"), new LineBreaksBrFilter},
        {QStringLiteral("linenumbers"), new LineNumbersFilter},
        {QStringLiteral("make_list"), new MakeListFilter},
        {QStringLiteral("slugify"), new SlugifyFilter},
        {QStringLiteral("striptags"), new StripTagsFilter},
        {QStringLiteral("removetags"), new RemoveTagsFilter},
        {QStringLiteral("truncatechars"), new TruncateCharsFilter},
        {QStringLiteral("truncatewords"), new TruncateWordsFilter},
        {QStringLiteral("wordcount"), new WordCountFilter},
        {QStringLiteral("wordwrap"), new WordWrapFilter},
        {QStringLiteral("urlencode"), new UrlEncodeFilter},
        {QStringLiteral("stringformat"), new StringFormatFilter},
        // escaping
        {QStringLiteral("escape"), new EscapeFilter},
        {QStringLiteral("force_escape"), new ForceEscapeFilter},
        {QStringLiteral("safe"), new SafeFilter},
        {QStringLiteral("safeseq"), new SafeSeqFilter},
        // lists
        {QStringLiteral("first"), new FirstFilter},
        {QStringLiteral("last"), new LastFilter},
        {QStringLiteral("join"), new JoinFilter},
        {QStringLiteral("length"), new LengthFilter},
        {QStringLiteral("length_is"), new LengthIsFilter},
        {QStringLiteral("random"), new RandomFilter},
        {QStringLiteral("slice"), new SliceFilter},
        {QStringLiteral("unordered_list"), new UnorderedListFilter},
        {QStringLiteral("dictsort"), new DictSortFilter(false)},
        {QStringLiteral("dictsortreversed"), new DictSortFilter(true)},
        // logic
        {QStringLiteral("default"), new DefaultFilter},
        {QStringLiteral("default_if_none"), new DefaultIfNoneFilter},
        {QStringLiteral("divisibleby"), new DivisibleByFilter},
        {QStringLiteral("yesno"), new YesNoFilter},
        {QStringLiteral("pluralize"), new PluralizeFilter},
        // numbers
        {QStringLiteral("add"), new AddFilter},
        {QStringLiteral("floatformat"), new FloatFormatFilter},
        {QStringLiteral("get_digit"), new GetDigitFilter},
        {QStringLiteral("filesizeformat"), new FileSizeFormatFilter},
        // dates
        {QStringLiteral("date"), new DateFilter},
        {QStringLiteral("time"), new TimeFilter},
        {QStringLiteral("timesince"), new TimeSinceFilter},
        {QStringLiteral("timeuntil"), new TimeUntilFilter},
    };
}
