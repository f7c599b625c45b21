// The standard filter library: every filter rendered through real templates, its escaping, odd inputs and limits.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/filter.h>
#include <quillet/safestring.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/template.h>
#include <quillet/util.h>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <ctime>
#include <limits>
#include <memory>

using namespace Quillet;

namespace
{

using Row = QVariantHash;

// The parenthesis makes u8("...") a call to this function rather than a literal with the u8
// prefix. The result is a QString, so values placed in a context arrive as text whatever
// characters they hold.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// One table row: template, context, expected output, auto-escaping.
// Template and expected text are UTF-8.
void row(const char *name, const char *templateText, const QVariantHash &context, const QString &expected,
         bool autoescape = true)
{
    // The values are streamed in the order in which addColumns() declares the columns, and their
    // types have to match exactly. The template is converted here, while expected is converted
    // already at the call, by QString's implicit constructor from a UTF-8 literal.
    QTest::newRow(name) << u8(templateText) << context << expected << autoescape;
}

// Has to run before the first row() of a data function, since QtTest refuses rows for a table
// without columns. renderRow() fetches the same four names and types, so a change here needs the
// same change there and in row().
void addColumns()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QVariantHash>("context");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("autoescape");
}

// Counts up from 0, so range(6) gives 0, 1, 2, 3, 4, 5 and each item equals its index. That lets
// the slice rows read the chosen indexes straight from the output. For n of 0 or less the list is
// empty.
QVariantList range(int n)
{
    QVariantList list;
    for (int i = 0; i < n; ++i)
        list << i;
    return list;
}

} // namespace

// QtTest runs the private slots in the order of their declaration and pairs each name with the
// slot called name_data, which fills its table. The table tests share renderRow(); the last four
// slots call filters directly, because a rendered template would hide result types, safe marks on
// items or the stable order of equal keys.
class TestDefaultFilters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this once before the other tests, and a failure here skips them, so they may
    // rely on m_engine and m_filters being filled.
    void initTestCase();

    void library();

    void text_data();
    void text();
    void stringFormat_data();
    void stringFormat();
    void escaping_data();
    void escaping();
    void lists_data();
    void lists();
    void logic_data();
    void logic();
    void numbers_data();
    void numbers();
    void dates_data();
    void dates();
    void html_data();
    void html();
    void json_data();
    void json();
    void limits_data();
    void limits();

    void dictSortByAttribute();
    void listResults();
    void addOverflowsToDouble();
    void oddValuesStayBounded();

private:
    // Declared under plain private and not as a slot, so QtTest does not take it for a test of its
    // own.
    void renderRow();
    // Gives a null pointer for an unknown name. The callers dereference the result unchecked, so
    // they must ask for names that library() lists.
    QSharedPointer<Filter> filter(const QString &name) const;

    // Members are destroyed in reverse order, so m_filters, declared below, releases its filters
    // while the engine still exists. Keep the engine first.
    std::unique_ptr<Engine> m_engine;
    // Owns one object per filter name for the whole run, so the direct tests reuse the same filter
    // objects across calls.
    QHash<QString, QSharedPointer<Filter>> m_filters;
};

void TestDefaultFilters::initTestCase()
{
    // Dates and numbers below are written for UTC and the C locale.
    qputenv("TZ", "UTC");
    // The C library keeps its own copy of the zone, and tzset() makes it read the TZ value that
    // was just set. Without it, local times in the date rows could still follow the machine's
    // zone.
    tzset();
    // Affects QLocale objects made from the default afterwards, so it has to come before anything
    // is rendered. Expected texts such as "Jan 2, 2024" and "10:30 pm" depend on it.
    QLocale::setDefault(QLocale::c());

    m_engine = std::make_unique<Engine>();
    // QUILLET_BUILD_LIB_DIR is a string literal defined at build time. The path must be known
    // before loadLibrary() below looks for the plugin.
    m_engine->addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    // This test needs the filters only; the tag libraries are tested on their own.
    m_engine->removeDefaultLibrary(QStringLiteral("quillet_defaulttags"));
    // Both removals come before the first load or template, so the templates of this test may use
    // variables and filters but no tags.
    m_engine->removeDefaultLibrary(QStringLiteral("quillet_loadertags"));

    TagLibraryInterface *library = m_engine->loadLibrary(QStringLiteral("quillet_defaultfilters"));
    QVERIFY(library);
    // The table holds raw pointers that the caller has to delete. The loop below hands each one to
    // exactly one QSharedPointer; wrapping a pointer a second time would delete the filter twice.
    const QHash<QString, Filter *> table = library->filterTable();
    for (auto it = table.begin(); it != table.end(); ++it)
        m_filters.insert(it.key(), QSharedPointer<Filter>(it.value()));
}

QSharedPointer<Filter> TestDefaultFilters::filter(const QString &name) const
{
    return m_filters.value(name);
}

// Renders the current row and compares the text. A failing check returns from this function only,
// not from the slot that called it, so a slot should do nothing after the call that relies on
// success.
void TestDefaultFilters::renderRow()
{
    QFETCH(QString, templateText);
    QFETCH(QVariantHash, context);
    QFETCH(QString, expected);
    QFETCH(bool, autoescape);

    // The error is read once after parsing and again after rendering. A template that does not
    // compile thus fails with its own message instead of showing up as a difference in the output.
    Template t = m_engine->newTemplate(templateText, QStringLiteral("t"));
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
    Context c(context);
    // Must be set before render(), as the same template and value give different text in the two
    // modes: "<b>" comes out as "&lt;b&gt;" with it on and stays "<b>" with it off.
    c.setAutoEscape(autoescape);
    const QString out = t->render(&c);
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
    QCOMPARE(out, expected);
}

// Checks the plugin's interface instead of rendered text: the exact set of names, the ownership of
// the objects and the safe flag of chosen filters. A filter added to the library has to be added
// to the list here as well.
void TestDefaultFilters::library()
{
    TagLibraryInterface *library = m_engine->loadLibrary(QStringLiteral("quillet_defaultfilters"));
    QVERIFY(library);
    const QStringList expectedNames = {
        "upper", "lower", "capfirst", "title", "cut", "addslashes", "center", "ljust", "rjust",
        "escapejs", "linebreaks", "linebreaksbr", "linenumbers", "make_list", "slugify", "striptags",
        "removetags", "truncatechars", "truncatewords", "wordcount", "wordwrap", "urlencode",
        "stringformat", "escape", "force_escape", "safe", "safeseq", "first", "last", "join", "length",
        "length_is", "random", "slice", "unordered_list", "dictsort", "dictsortreversed", "default",
        "default_if_none", "divisibleby", "yesno", "pluralize", "add", "floatformat", "get_digit",
        "filesizeformat", "date", "time", "timesince", "timeuntil", "urlize", "urlizetrunc",
        "truncatechars_html", "truncatewords_html", "iriencode", "json_script", "phone2numeric", "escapeseq",
        "tojson", "split", "trim", "reverse", "sum", "unique", "replace",
    };

    // Every call hands out new objects: the caller owns and deletes them.
    const QHash<QString, Filter *> first = library->filterTable();
    // A second table taken while the first is still alive. If the library handed out shared
    // objects, the pointers compared below would be equal.
    const QHash<QString, Filter *> second = library->filterTable();
    QStringList names = first.keys();
    // QHash has no defined order, so both lists are sorted before they are compared. The
    // comparison covers missing, surplus and duplicated names alike.
    names.sort();
    QStringList sortedExpected = expectedNames;
    sortedExpected.sort();
    QCOMPARE(names, sortedExpected);
    // value() gives null for a name that is absent, so a name missing from both tables compares
    // equal and fails here too.
    for (const QString &name : expectedNames)
        QVERIFY2(first.value(name) != second.value(name), qPrintable(name));
    // The library provides filters but no tags, which is why the test engine can use it without
    // the two tag libraries.
    QVERIFY(library->factoryTable().isEmpty());

    // Filters that build markup mark their result safe; those that can break
    // entities or take text from their argument do not claim to be safe.
    for (const char *name : {"linebreaks", "linebreaksbr", "linenumbers", "unordered_list", "join", "escape",
                             "force_escape", "safe", "safeseq", "lower", "truncatewords", "floatformat", "urlize",
                             "urlizetrunc", "truncatechars_html", "truncatewords_html", "iriencode", "json_script",
                             "escapeseq", "tojson", "trim"})
        QVERIFY2(first.value(QLatin1String(name))->isSafe(), name);
    // For these the engine has to escape the result even when the input was safe. Reversing the
    // safe text ">i<", for instance, produces "<i>", a tag that was not in the input.
    for (const char *name : {"upper", "title", "cut", "default", "yesno", "pluralize", "stringformat", "add",
                             "phone2numeric", "reverse", "replace"})
        QVERIFY2(!first.value(QLatin1String(name))->isSafe(), name);

    // Each object lives until it is deleted itself, whatever happens to the others of its table, and may be
    // deleted on another thread.
    Filter *const upper = first.value(QStringLiteral("upper"));
    // Deletes the rest of the first table and leaves upper as the sole survivor, so the call below
    // would go wrong if filters shared state that one of them owned.
    for (Filter *filter : first) {
        if (filter != upper)
            delete filter;
    }
    QCOMPARE(upper->applyFilter(QStringLiteral("abc")).toString(), QStringLiteral("ABC"));
    // QThread::create() only prepares the thread; the lambda with the delete runs after start().
    // From then on upper must not be touched by this thread.
    QScopedPointer<QThread> deleter(QThread::create([upper] { delete upper; }));
    deleter->start();
    // The wait has to succeed before the scoped pointer destroys the QThread, because destroying a
    // thread that is still running aborts the program. Ten seconds is a generous bound for a
    // single delete.
    QVERIFY(deleter->wait(10000));
    // The second table was never put into smart pointers, so its objects are released here.
    qDeleteAll(second);
}

// Many filters appear with plain input, with input marked safe and with auto-escaping off, as the
// three cases take different paths. Square brackets around a tag make empty output and outer
// spaces visible in the expected text.
void TestDefaultFilters::text_data()
{
    addColumns();
    const Row s1{{"v", "<b>x</b> & y"}};

    row("upper", "{{ v|upper }}", {{"v", u8("a<b>é")}}, "A&lt;B&gt;É");
    // The safe mark is lost on the way through upper, so the markup in s1 is escaped after it has
    // been turned into capitals. The next row shows that lower keeps the mark.
    row("upper of safe text is escaped again", "{{ v|safe|upper }}", s1, "&lt;B&gt;X&lt;/B&gt; &amp; Y");
    row("lower keeps safe text safe", "{{ v|safe|lower }}", {{"v", "<B>X</B>"}}, "<b>x</b>");
    row("upper of a number", "{{ 5|upper }}", {}, "5");
    // A list has no text form for this filter and yields nothing, whereas the number 5 in the row
    // above passes through as its digits.
    row("upper of a list is empty", "{{ v|upper }}", {{"v", QVariantList{1, 2}}}, "");
    row("capfirst", "{{ v|capfirst }}", {{"v", u8("élan vital")}}, "Élan vital");
    // The capital of "ß" is the two letters "SS", so "ßig" grows from three characters to four.
    // Capitalising has to work on strings, since a single QChar could not hold the result.
    row("capfirst whose capital is longer", "{{ v|capfirst }}", {{"v", u8("ßig")}}, "SSig");
    // U+10428 takes two QChars. Looking at the first one alone would find no capital, so the pair
    // has to be converted as a whole to give U+10400.
    row("capfirst of a surrogate pair", "{{ v|capfirst }}", {{"v", u8("\U00010428x")}}, u8("\U00010400x"));
    row("capfirst of empty", "{{ v|capfirst }}", {{"v", ""}}, "");
    row("capfirst of missing", "{{ nothing|capfirst }}", {}, "");
    // Letters after an apostrophe or a digit do not start a word, so "they're" does not become
    // "They'Re" and "1st" does not become "1St". The apostrophe itself is escaped in the output.
    row("title", "{{ v|title }}", {{"v", "hello wORLD, they're 1st"}}, "Hello World, They&#39;re 1st");
    row("title of empty", "[{{ v|title }}]", {{"v", ""}}, "[]");
    row("cut", "{{ v|cut:' ' }}", {{"v", "a b  c"}}, "abc");
    row("cut without argument", "{{ v|cut }}", {{"v", "a b"}}, "a b");
    row("cut keeps safe text safe", "{{ v|safe|cut:'x' }}", {{"v", "<b>x</b>"}}, "<b></b>");
    // Removing the semicolons turns "&lt;b&gt;" into "&ltb&gt", whose entities are broken. The
    // result therefore loses the safe mark and its ampersands are escaped.
    row("cut of ; from safe text is escaped", "{{ v|safe|cut:';' }}", {{"v", "&lt;b&gt;"}}, "&amp;ltb&amp;gt");
    // It is enough that the removed text contains a semicolon: cutting "t;" from "&lt;x" leaves
    // "&lx", which is escaped to "&amp;lx".
    row("cut of a text ending in ; from safe text is escaped", "{{ v|safe|cut:'t;' }}", {{"v", "&lt;x"}},
        "&amp;lx");
    row("cut of ; with auto-escaping off", "{{ v|safe|cut:';' }}", {{"v", "&lt;b&gt;"}}, "&ltb&gt", false);
    row("cut of unsafe text is escaped", "{{ v|cut:'x' }}", {{"v", "<x>"}}, "&lt;&gt;");
    // Auto-escaping is off so that the quotes in the expected text are not hidden behind entities.
    // The backslash of the input is doubled along with the quotes.
    row("addslashes", "{{ v|addslashes }}", {{"v", "I'm \"x\" \\"}}, "I\\'m \\\"x\\\" \\\\", false);
    // A width of 7 leaves 5 spaces for a text of 2. They cannot be halved evenly, so the extra one
    // goes to the left: 3 before and 2 after.
    row("center", "[{{ v|center:7 }}]", {{"v", "ab"}}, "[   ab  ]");
    row("center, even margin", "[{{ v|center:6 }}]", {{"v", "ab"}}, "[  ab  ]");
    row("ljust", "[{{ v|ljust:5 }}]", {{"v", "ab"}}, "[ab   ]");
    row("rjust", "[{{ v|rjust:5 }}]", {{"v", "ab"}}, "[   ab]");
    row("rjust of a number", "[{{ 7|rjust:3 }}]", {}, "[  7]");
    row("rjust narrower than text", "[{{ v|rjust:1 }}]", {{"v", "ab"}}, "[ab]");
    row("rjust with a word argument", "[{{ v|rjust:'x' }}]", {{"v", "ab"}}, "[ab]");
    row("escapejs", "{{ v|escapejs }}", {{"v", "a'b\"<c>&=-;`\\\n"}},
        "a\\u0027b\\u0022\\u003Cc\\u003E\\u0026\\u003D\\u002D\\u003B\\u0060\\u005C\\u000A");
    // The three line ends after "b" count as one paragraph break, while the single one after "a"
    // becomes a <br />. Paragraphs are joined by two line ends whatever number the input had.
    row("linebreaks", "{{ v|linebreaks }}", {{"v", "a\nb\n\n\nc<"}}, "<p>a<br />b</p>\n\n<p>c&lt;</p>");
    row("linebreaks, auto-escaping off", "{{ v|linebreaks }}", {{"v", "a\r\nb<"}}, "<p>a<br />b<</p>", false);
    row("linebreaks of safe text", "{{ v|safe|linebreaks }}", {{"v", "<i>x</i>"}}, "<p><i>x</i></p>");
    row("linebreaks of a number", "{{ 5|linebreaks }}", {}, "<p>5</p>");
    row("linebreaksbr", "{{ v|linebreaksbr }}", {{"v", "a<\nb\r\nc"}}, "a&lt;<br />b<br />c");
    row("linebreaksbr, auto-escaping off", "{{ v|linebreaksbr }}", {{"v", "a<\nb"}}, "a<<br />b", false);
    row("linenumbers", "{{ v|linenumbers }}", {{"v", "a\n<b>"}}, "1. a\n2. &lt;b&gt;");
    // Ten lines need two digits, so the numbers 1 to 9 get a leading zero and the texts line up.
    row("linenumbers pads to the widest number", "{{ v|linenumbers }}", {{"v", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj"}},
        "01. a\n02. b\n03. c\n04. d\n05. e\n06. f\n07. g\n08. h\n09. i\n10. j");
    row("linenumbers, auto-escaping off", "{{ v|linenumbers }}", {{"v", "<b>"}}, "1. <b>", false);
    // The emoji is a surrogate pair and must stay one item; a split by QChar would give four items
    // here instead of three.
    row("make_list", "{{ v|make_list|join:',' }}", {{"v", u8("a<😀")}}, "a,&lt;,😀");
    row("make_list of a number", "{{ 123|make_list|length }}", {}, "3");
    // Accents are dropped from their letters, punctuation disappears, and the run of spaces and
    // hyphens before "x_y" shrinks to one hyphen. The underscore inside the word is kept.
    row("slugify", "{{ v|slugify }}", {{"v", u8(" Héllo, Wörld!  -- x_y ")}}, "hello-world-x_y");
    // Once the two ideographs are gone, only a space, a hyphen and an underscore are left, and
    // those are stripped from the ends, so the slug can be empty.
    row("slugify drops what has no ASCII form", "[{{ v|slugify }}]", {{"v", u8("日本 -_")}}, "[]");
    row("striptags", "{{ v|striptags }}", {{"v", "<p>a <b>b</b></p> c < d"}}, "a b c &lt; d");
    // Taking out just "<b>" would join the rest into "<script>x", a new tag. The filter drops
    // "<<b>" in one piece, which leaves "script>x".
    row("striptags of nested brackets", "{{ v|striptags }}", {{"v", "<<b>script>x"}}, "script&gt;x");
    // Names match without regard to case and as whole names: </I> goes because of "i", while <br/>
    // and <bx> stay although they begin with "b".
    row("removetags", "{{ v|removetags:'b i' }}", {{"v", "<b>x</b> <br/> <I class='q'>y</I> <bx>"}},
        "x <br/> y <bx>", false);
    row("removetags keeps safe text safe", "{{ v|safe|removetags:'b' }}", {{"v", "<b>x</b><i>y</i>"}},
        "x<i>y</i>");
    row("removetags refuses odd names", "{{ v|removetags:'b>' }}", {{"v", "<b>x</b>"}}, "<b>x</b>", false);
    // The ellipsis counts towards the limit: 5 characters are 4 of the text plus "…". "Hello" in
    // the next row fits exactly and is left alone.
    row("truncatechars", "{{ v|truncatechars:5 }}", {{"v", "Hello world"}}, u8("Hell…"));
    row("truncatechars, no cut", "{{ v|truncatechars:5 }}", {{"v", "Hello"}}, "Hello");
    // The limit counts code points, not QChars. Of three emoji, one is kept and the ellipsis is
    // the second character; counting QChars could cut a pair in half.
    row("truncatechars keeps surrogate pairs", "{{ v|truncatechars:2 }}", {{"v", u8("😀😀😀")}}, u8("😀…"));
    row("truncatechars:0", "[{{ v|truncatechars:0 }}]", {{"v", "abc"}}, "[]");
    row("truncatechars with a word argument", "{{ v|truncatechars:'x' }}", {{"v", "abc"}}, "abc");
    // The ellipsis follows as a word of its own after one space and does not count: a limit of 2
    // keeps "a" and "b". Spacing is normalised only when something is cut, as the next row shows.
    row("truncatewords", "{{ v|truncatewords:2 }}", {{"v", "a b  c d"}}, u8("a b …"));
    row("truncatewords, no cut keeps the spacing", "{{ v|truncatewords:4 }}", {{"v", " a b  c d"}}, " a b  c d");
    row("truncatewords joins kept words with one space", "{{ v|truncatewords:2 }}", {{"v", "  a\n\tb c"}},
        u8("a b …"));
    row("truncatewords joins words after a tab", "{{ v|truncatewords:2 }}", {{"v", "a\tb c"}}, u8("a b …"));
    row("truncatewords joins words after an ideographic space", "{{ v|truncatewords:2 }}", {{"v", u8("a　b c")}},
        u8("a b …"));
    row("truncatewords escapes", "{{ v|truncatewords:1 }}", {{"v", "<i>a</i> b"}}, u8("&lt;i&gt;a&lt;/i&gt; …"));
    row("truncatewords:0", "[{{ v|truncatewords:0 }}]", {{"v", "a b"}}, "[]");
    // Exactly twelve words are kept, from "Stop" to "okay", with "<i>tip</i>" counted as one since
    // it contains no space.
    row("truncatewords of a benchmark description", "{{ v|truncatewords:12 }}",
        {{"v", "Stop disc just seen hour nick <i>tip</i> rare sort join star okay easy peak vary boat <i>tip</i>"}},
        u8("Stop disc just seen hour nick &lt;i&gt;tip&lt;/i&gt; rare sort join star okay …"));
    row("wordcount", "{{ v|wordcount }}", {{"v", " a  b\nc "}}, "3");
    row("wordcount of missing", "{{ nothing|wordcount }}", {}, "0");
    // "aaa bb" fills the 6 characters exactly. "ddddddd" has 7 and is longer than the width, but a
    // word is never split, so it gets a line of its own.
    row("wordwrap", "{{ v|wordwrap:6 }}", {{"v", "aaa bb cc ddddddd e"}}, "aaa bb\ncc\nddddddd\ne");
    row("wordwrap keeps short lines", "{{ v|wordwrap:3 }}", {{"v", "ab\ncd"}}, "ab\ncd");
    row("wordwrap:0", "{{ v|wordwrap:0 }}", {{"v", "a b"}}, "a b");
    // Existing line ends stay and each line is wrapped by itself. The indent counts towards the
    // width: two spaces and "second" make exactly 8, so "one here" moves to the next line.
    row("wordwrap keeps an indent", "{{ v|wordwrap:8 }}", {{"v", "first para\n  second one here"}},
        "first\npara\n  second\none here");
    // The path and the query keep their separators, whereas the space, "é" and the angle brackets
    // are percent-encoded. The ampersand is left to HTML escaping, so it stays bare when that is
    // off.
    row("iriencode", "{{ v|iriencode }}", {{"v", u8("/wiki/Café?q=a b&x=<y>")}},
        "/wiki/Caf%C3%A9?q=a%20b&amp;x=%3Cy%3E");
    row("iriencode, auto-escaping off", "{{ v|iriencode }}", {{"v", u8("/wiki/Café?q=a b&x=<y>")}},
        "/wiki/Caf%C3%A9?q=a%20b&x=%3Cy%3E", false);
    // A "%20" already in the input is not encoded again to "%2520", and the entity of the safe
    // input is not escaped a second time.
    row("iriencode keeps safe text safe and encodings as they are", "{{ v|safe|iriencode }}",
        {{"v", "a&amp;b c%20"}}, "a&amp;b%20c%20");
    row("phone2numeric", "{{ v|phone2numeric }}", {{"v", "800-COLLECT <x>"}}, "800-2655328 &lt;9&gt;");
    row("phone2numeric, auto-escaping off", "{{ v|phone2numeric }}", {{"v", "<Ab>"}}, "<22>", false);
    // The letters inside the entity are replaced too: "&amp;" becomes "&267;", which no longer is
    // that entity. That is why this filter gives up the safe mark.
    row("phone2numeric of safe text is escaped", "{{ v|safe|phone2numeric }}", {{"v", "&amp;"}}, "&amp;267;");
    // With a separator, empty pieces are kept, hence the double slash for the two commas in a row.
    // Without an argument, as two rows below, runs of white space separate pieces and none is
    // empty.
    row("split", "{{ v|split:','|join:'/' }}", {{"v", "a,<b>,,c"}}, "a/&lt;b&gt;//c");
    row("split, auto-escaping off", "{{ v|split:','|join:'|' }}", {{"v", "a,<b>"}}, "a|<b>", false);
    row("split at white space", "{{ v|split|join:'|' }}", {{"v", " a  b\tc\n"}}, "a|b|c");
    row("split keeps safe pieces safe", "{{ v|safe|split:','|join:'|' }}", {{"v", "<b>,<i>"}}, "<b>|<i>");
    // Splitting "&lt;;x" at the semicolon gives "&lt", an empty piece and "x". The first is a
    // broken entity, so the pieces lose the safe mark.
    row("split at ; of safe text", "{{ v|safe|split:';'|join:'|' }}", {{"v", "&lt;;x"}}, "&amp;lt||x");
    row("split with an empty separator", "{{ v|split:'' }}", {{"v", "a b"}}, "a b");
    row("split of a number", "{{ 5|split:',' }}", {}, "5");
    row("trim", "[{{ v|trim }}]", {{"v", " \t<a> b\n"}}, "[&lt;a&gt; b]");
    row("trim, auto-escaping off", "[{{ v|trim }}]", {{"v", " <a> "}}, "[<a>]", false);
    row("trim keeps safe text safe", "[{{ v|safe|trim }}]", {{"v", " <b> "}}, "[<b>]");
    row("trim of a number", "{{ 5|trim }}", {}, "5");
    row("replace", "{{ v|replace:'cat,dog' }}", {{"v", "cat <cat>"}}, "dog &lt;dog&gt;");
    row("replace, auto-escaping off", "{{ v|replace:'cat,<dog>' }}", {{"v", "cat"}}, "<dog>", false);
    row("replace with a literal keeps safe text safe", "{{ v|safe|replace:'b,i' }}", {{"v", "<b>x</b>"}},
        "<i>x</i>");
    // The argument is divided at its first comma: "-" is the text to find and ", " its
    // replacement. A comma can thus appear in the new text but not in the old one.
    row("replace with commas in the new text", "{{ v|replace:'-,, ' }}", {{"v", "a-b"}}, "a, b");
    // The replacement comes from a variable, so its "<s>" is not trusted. The whole result is
    // escaped, including the part that was safe before.
    row("replace with a variable is escaped", "{{ v|safe|replace:r }}", {{"v", "<b>x</b>"}, {"r", "x,<s>"}},
        "&lt;b&gt;&lt;s&gt;&lt;/b&gt;");
    row("replace of ; in safe text is escaped", "{{ v|safe|replace:';,' }}", {{"v", "&lt;"}}, "&amp;lt");
    row("replace without a comma", "{{ v|replace:'ab' }}", {{"v", "ab"}}, "ab");
    row("replace of an empty text", "{{ v|replace:',x' }}", {{"v", "ab"}}, "ab");
    // A tab counts as one character: "\tab" is 3 long and adding " cd" would make 6, so the line
    // breaks there. "cd ef" is exactly 5.
    row("wordwrap keeps a tab indent", "{{ v|wordwrap:5 }}", {{"v", "\tab cd ef"}}, "\tab\ncd ef");
    // The slash is left as it is by default, while "?", "=" and "&" are encoded. "é" becomes its
    // two UTF-8 bytes.
    row("urlencode", "{{ v|urlencode }}", {{"v", u8("a b/c?d=é&")}}, "a%20b/c%3Fd%3D%C3%A9%26");
    row("urlencode with no safe characters", "{{ v|urlencode:'' }}", {{"v", "a/b"}}, "a%2Fb");
}

void TestDefaultFilters::text()
{
    renderRow();
}

// The rows up to the escaping group switch auto-escaping off, so the expected text is what the
// formatter itself produced. The last rows leave it on to test who is trusted for the markup.
void TestDefaultFilters::stringFormat_data()
{
    addColumns();
    row("%03d", "{{ 5|stringformat:'%03d' }}", {}, "005", false);
    row("without the percent sign", "{{ 5|stringformat:'03d' }}", {}, "005", false);
    row("%.2f", "{{ v|stringformat:'%.2f' }}", {{"v", 3.14159}}, "3.14", false);
    // "1.235e+03" has 9 characters, so the width of 10 adds one space in front.
    row("%10.3e", "[{{ v|stringformat:'%10.3e' }}]", {{"v", 1234.56}}, "[ 1.235e+03]", false);
    row("%g", "{{ v|stringformat:'g' }}", {{"v", 0.0001}}, "0.0001", false);
    row("%x", "{{ 255|stringformat:'x' }}", {}, "ff", false);
    row("%#X", "{{ 255|stringformat:'#X' }}", {}, "0XFF", false);
    row("%#o", "{{ 8|stringformat:'#o' }}", {}, "010", false);
    // Hex is written as a sign and a magnitude, so -255 gives "-ff" and not the long two's
    // complement pattern that printf would show.
    row("negative hex keeps its sign", "{{ v|stringformat:'x' }}", {{"v", -255}}, "-ff", false);
    row("%+d", "{{ 5|stringformat:'+d' }}", {}, "+5", false);
    row("%-5d", "[{{ 42|stringformat:'-5d' }}]", {}, "[42   ]", false);
    row("%08.3d", "[{{ v|stringformat:'%8.3d' }}]", {{"v", -7}}, "[    -007]", false);
    // The sign counts towards the width and the zeros go between it and the digits: "-", three
    // zeros and "42" make 6 characters.
    row("zero padding after the sign", "[{{ v|stringformat:'%06d' }}]", {{"v", -42}}, "[-00042]", false);
    row("%d of a double truncates", "{{ v|stringformat:'d' }}", {{"v", 3.7}}, "3", false);
    row("%d of a numeric string", "{{ v|stringformat:'d' }}", {{"v", "12"}}, "12", false);
    row("%5s", "[{{ v|stringformat:'5s' }}]", {{"v", "ab"}}, "[   ab]", false);
    row("%.2s", "{{ v|stringformat:'.2s' }}", {{"v", "abc"}}, "ab", false);
    // A list is formatted in its printed form, in which strings carry quotes and a leading u.
    row("%s of a list", "{{ v|stringformat:'s' }}", {{"v", QVariantList{1, "a"}}}, "[1, u'a']", false);
    // "%%" writes a percent sign and does not count as a conversion, so this format still has the
    // single one that is allowed.
    row("text around and %%", "{{ 50|stringformat:'Total: %d%%' }}", {}, "Total: 50%", false);

    // Anything outside the subset writes the input unchanged.
    row("%n refused", "{{ v|stringformat:'%n' }}", {{"v", "in"}}, "in", false);
    // There is one input value, so a second conversion would have nothing to read. The same reason
    // rules out the star below, which in printf takes the width from another argument.
    row("two conversions refused", "{{ v|stringformat:'%s %s' }}", {{"v", "in"}}, "in", false);
    row("star width refused", "{{ v|stringformat:'%*d' }}", {{"v", 5}}, "5", false);
    row("length modifier refused", "{{ v|stringformat:'%ld' }}", {{"v", 5}}, "5", false);
    row("%p refused", "{{ v|stringformat:'%p' }}", {{"v", 5}}, "5", false);
    row("lone percent refused", "{{ v|stringformat:'%' }}", {{"v", 5}}, "5", false);
    row("plain text refused", "{{ v|stringformat:'abc' }}", {{"v", 5}}, "5", false);
    row("no argument", "{{ v|stringformat }}", {{"v", 5}}, "5", false);
    row("%d of a word", "{{ v|stringformat:'d' }}", {{"v", "abc"}}, "abc", false);
    row("%d of a list", "{{ v|stringformat:'d' }}", {{"v", QVariantList{1, 2}}}, "[1, 2]", false);
    row("%f of a list", "{{ v|stringformat:'%.1f' }}", {{"v", QVariantList{1}}}, "[1]", false);
    row("%d of missing", "[{{ nothing|stringformat:'d' }}]", {}, "[]", false);

    // The format's own text counts as trusted only when written in the template.
    row("%s escapes unsafe input", "{{ v|stringformat:'<%s>' }}", {{"v", "<b>"}}, "&lt;&lt;b&gt;&gt;");
    row("%s keeps safe input", "{{ v|safe|stringformat:'%s' }}", {{"v", "<b>"}}, "<b>");
    // The input is safe but the format is not, so the whole result is escaped. In the row above,
    // where the format is a literal, the same input keeps its markup.
    row("a format from a variable is escaped", "{{ v|safe|stringformat:f }}",
        {{"v", "<b>"}, {"f", "<i>%s</i>"}}, "&lt;i&gt;&lt;b&gt;&lt;/i&gt;");
    row("number in a literal format", "{{ 5|stringformat:'<%d>' }}", {}, "<5>");
}

void TestDefaultFilters::stringFormat()
{
    renderRow();
}

// Compares who is responsible for escaping: the filter, the engine at output, or both. The same
// input with auto-escaping on and off shows that text is escaped once, not twice.
void TestDefaultFilters::escaping_data()
{
    addColumns();
    const Row b{{"v", "<b>"}};
    row("escape with auto-escaping off", "{{ v|escape }}", b, "&lt;b&gt;", false);
    row("escape with auto-escaping on escapes once", "{{ v|escape }}", b, "&lt;b&gt;");
    row("escape of safe text", "{{ v|safe|escape }}", b, "<b>");
    row("escape survives a later filter", "{{ v|escape|lower }}", {{"v", "<B>"}}, "&lt;b&gt;", false);
    row("force_escape", "{{ v|force_escape }}", b, "&lt;b&gt;", false);
    row("force_escape is not escaped twice", "{{ v|force_escape }}", b, "&lt;b&gt;");
    row("force_escape escapes safe text", "{{ v|safe|force_escape }}", b, "&lt;b&gt;");
    // The escaping is applied at once and not at output, so length sees the 9 characters of
    // "&lt;b&gt;" instead of the 3 of "<b>".
    row("force_escape before a filter sees entities", "{{ v|force_escape|length }}", b, "9");
    row("safe", "{{ v|safe }}", b, "<b>");
    row("safe keeps numbers numbers", "{{ v|safe|add:1 }}", {{"v", 1}}, "2");
    row("safeseq", "{{ v|safeseq|join:', ' }}", {{"v", QVariantList{"<a>", "<b>"}}}, "<a>, <b>");
    row("without safeseq", "{{ v|join:', ' }}", {{"v", QVariantList{"<a>", "<b>"}}}, "&lt;a&gt;, &lt;b&gt;");
    row("safeseq of a string", "{{ v|safeseq }}", b, "&lt;b&gt;");
    const Row seq{{"v", QVariantList{"<a>", 1, QVariantList{"<"}}}};
    // The inner list is an item like the others: its printed form, quotes included, is escaped as
    // text. The number needs no escaping.
    row("escapeseq", "{{ v|escapeseq|join:', ' }}", seq, "&lt;a&gt;, 1, [u&#39;&lt;&#39;]", false);
    row("escapeseq escapes once", "{{ v|escapeseq|join:', ' }}", seq, "&lt;a&gt;, 1, [u&#39;&lt;&#39;]");
    row("escapeseq leaves safe items alone", "{{ v|safeseq|escapeseq|join:',' }}", {{"v", QVariantList{"<a>"}}},
        "<a>", false);
    row("escapeseq of a string", "{{ v|escapeseq }}", b, "<b>", false);
}

void TestDefaultFilters::escaping()
{
    renderRow();
}

// Sorting and slicing rows print whole lists, or join them when the order is all that matters.
// Rows that print lists with strings switch auto-escaping off so that the quotes stay readable.
void TestDefaultFilters::lists_data()
{
    addColumns();
    const Row l{{"l", QVariantList{1, 2, 3}}};
    const Row six{{"l", range(6)}};
    const Row empty{{"l", QVariantList()}};

    row("first", "{{ l|first }}", l, "1");
    row("last", "{{ l|last }}", l, "3");
    row("first of a string", "{{ v|first }}", {{"v", "<ab"}}, "&lt;");
    // Works by character and not by QChar, so the complete surrogate pair is returned and not its
    // second half.
    row("last of a string", "{{ v|last }}", {{"v", u8("a😀")}}, u8("😀"));
    row("first of empty", "[{{ l|first }}]", empty, "[]");
    row("last of a number", "[{{ 5|last }}]", {}, "[]");
    row("join escapes items", "{{ l|join:', ' }}", {{"l", QVariantList{"a", "<b>"}}}, "a, &lt;b&gt;");
    row("join, auto-escaping off", "{{ l|join:', ' }}", {{"l", QVariantList{"a", "<b>"}}}, "a, <b>", false);
    // The separator is escaped like an item because it comes from a variable.
    row("join escapes a separator variable", "{{ l|join:sep }}", {{"l", QVariantList{"a", "b"}}, {"sep", "<br>"}},
        "a&lt;br&gt;b");
    row("join of numbers", "{{ l|join:'-' }}", {{"l", QVariantList{1, 2.5}}}, "1-2.5");
    row("join of a string list", "{{ l|join:'-' }}", {{"l", QStringList{"x", "y"}}}, "x-y");
    row("join of a string", "{{ v|join:'-' }}", {{"v", "abc"}}, "abc");
    row("empty join and default", "{{ l|join:', '|default:'none' }}", empty, "none");
    row("length of a list", "{{ l|length }}", l, "3");
    row("length of a hash", "{{ h|length }}", {{"h", QVariantHash{{"a", 1}, {"b", 2}}}}, "2");
    // Six characters although the QString holds seven QChars, since the emoji counts once.
    row("length of a text", "{{ v|length }}", {{"v", u8("héllo😀")}}, "6");
    row("length of a number", "{{ 5|length }}", {}, "0");
    row("length of missing", "{{ nothing|length }}", {}, "0");
    row("length_is", "{{ l|length_is:3 }}", l, "true");
    row("length_is, other length", "{{ l|length_is:'2' }}", l, "false");
    // An argument that is no number gives empty output, not "false", so a template can tell a bad
    // argument from a different length.
    row("length_is with a word argument", "[{{ l|length_is:'x' }}]", l, "[]");
    row("random of one item", "{{ l|random }}", {{"l", QVariantList{"x"}}}, "x");
    row("random of empty", "[{{ l|random }}]", empty, "[]");
    row("slice a:b", "{{ l|slice:'1:3'|join:',' }}", six, "1,2");
    row("slice to", "{{ l|slice:':2'|join:',' }}", six, "0,1");
    row("slice an int", "{{ l|slice:2|join:',' }}", six, "0,1");
    // A negative end counts from the back: with six items -1 stands for index 5, which is
    // excluded, so indexes 1 to 4 are left.
    row("slice negative", "{{ l|slice:'1:-1'|join:',' }}", six, "1,2,3,4");
    row("slice from the end", "{{ l|slice:'-2:'|join:',' }}", six, "4,5");
    // With a negative step and no bounds the walk begins at the last item: 5, 3, 1, after which
    // the next index would be below 0.
    row("slice with a step", "{{ l|slice:'::-2'|join:',' }}", six, "5,3,1");
    row("slice out of range", "[{{ l|slice:'10:20'|join:',' }}]", six, "[]");
    // The item at index 0 is taken and the next index lies far outside the list. The addition must
    // not overflow and wrap round to a valid index.
    row("slice with a huge step", "{{ l|slice:'::9223372036854775807'|join:',' }}", six, "0");
    // The smallest qlonglong has no positive counterpart, so a walk that negates the step would
    // overflow. The expected result is the last item alone.
    row("slice with the smallest step", "{{ l|slice:'::-9223372036854775808'|join:',' }}", six, "5");
    row("slice step 0", "{{ v|slice:'::0' }}", {{"v", "abc"}}, "abc");
    row("slice odd argument", "{{ v|slice:'a:b' }}", {{"v", "abc"}}, "abc");
    row("slice a string", "{{ v|slice:'1:3' }}", {{"v", "abcd"}}, "bc");
    row("slice a string with surrogates", "{{ v|slice:'1:' }}", {{"v", u8("😀a😀")}}, u8("a😀"));
    row("slice keeps safe text safe", "{{ v|safe|slice:':3' }}", {{"v", "<b>x"}}, "<b>");
    // A list that follows an item becomes the nested list of that item: the cities belong to
    // Kansas, and both states to States. The depth shows as added tabs, and an item with children
    // closes its <li> on a line of its own.
    row("unordered_list", "{{ l|unordered_list }}",
        {{"l", QVariantList{"States", QVariantList{"Kansas", QVariantList{"Lawrence", "Topeka"}, "Illinois"}}}},
        "\t<li>States\n\t<ul>\n\t\t<li>Kansas\n\t\t<ul>\n\t\t\t<li>Lawrence</li>\n\t\t\t<li>Topeka</li>\n"
        "\t\t</ul>\n\t\t</li>\n\t\t<li>Illinois</li>\n\t</ul>\n\t</li>");
    row("unordered_list escapes items", "{{ l|unordered_list }}", {{"l", QVariantList{"<a>", 2}}},
        "\t<li>&lt;a&gt;</li>\n\t<li>2</li>");
    row("unordered_list, auto-escaping off", "{{ l|unordered_list }}", {{"l", QVariantList{"<a>"}}},
        "\t<li><a></li>", false);
    // The inner list has no item before it to belong to, so it gets an <li> with empty text.
    row("unordered_list with a leading sub-list", "{{ l|unordered_list }}",
        {{"l", QVariantList{QVariantList{"a"}}}}, "\t<li>\n\t<ul>\n\t\t<li>a</li>\n\t</ul>\n\t</li>");
    // The key '1' is an index into each inner list. The values compare as numbers, 1, 2, 10;
    // compared as text, 10 would come before 2.
    row("dictsort", "{{ l|dictsort:'1' }}",
        {{"l", QVariantList{QVariantList{"b", 2}, QVariantList{"a", 10}, QVariantList{"c", 1}}}},
        "[[u'c', 1], [u'b', 2], [u'a', 10]]", false);
    row("dictsortreversed", "{{ l|dictsortreversed:'1' }}",
        {{"l", QVariantList{QVariantList{"b", 2}, QVariantList{"a", 10}, QVariantList{"c", 1}}}},
        "[[u'a', 10], [u'b', 2], [u'c', 1]]", false);
    // Text is compared by character code, which puts the capital "B" before both lower-case
    // letters.
    row("dictsort by text", "{{ l|dictsort:'0' }}",
        {{"l", QVariantList{QVariantList{"b"}, QVariantList{"a"}, QVariantList{"B"}}}}, "[[u'B'], [u'a'], [u'b']]",
        false);
    row("reverse", "{{ l|reverse|join:',' }}", l, "3,2,1");
    row("reverse of a text", "{{ v|reverse }}", {{"v", u8("a😀b<")}}, u8("&lt;b😀a"));
    row("reverse, auto-escaping off", "{{ v|reverse }}", {{"v", ">i<"}}, "<i>", false);
    row("reverse of safe text is escaped", "{{ v|safe|reverse }}", {{"v", ">i<"}}, "&lt;i&gt;");
    row("reverse of a number", "{{ 12|reverse }}", {}, "12");
    row("sum", "{{ l|sum }}", l, "6");
    // A string that reads as a number takes part in the sum: 1 + 2.5 + 3 = 6.5. One item that is
    // no number makes the whole result empty, as the row with a word shows.
    row("sum of mixed numbers", "{{ l|sum }}", {{"l", QVariantList{1, 2.5, "3"}}}, "6.5");
    row("sum of empty", "{{ l|sum }}", empty, "0");
    row("sum with a word", "[{{ l|sum }}]", {{"l", QVariantList{1, "a"}}}, "[]");
    row("sum of a text", "[{{ v|sum }}]", {{"v", "12"}}, "[]");
    // 1 and 1.0 are equal as numbers, so the second is dropped, but the text "1" is a different
    // value and stays. Nested lists are compared by content. The first of each group keeps its
    // place.
    row("unique", "{{ l|unique }}", {{"l", QVariantList{1, "a", 1.0, "a", "1", 2, QVariantList{1}, QVariantList{1}}}},
        "[1, u'a', u'1', 2, [1]]", false);
    // A hash and a map with the same entry count as equal although their types differ, so two of
    // the three items are left.
    row("unique compares maps by their entries", "{{ l|unique|length }}",
        {{"l", QVariantList{QVariantHash{{"a", 1}}, QVariantHash{{"a", 2}}, QVariantMap{{"a", 1}}}}}, "2");
    row("unique items are escaped", "{{ l|unique|join:',' }}", {{"l", QVariantList{"<a>", "<a>"}}}, "&lt;a&gt;");
    row("unique of a text", "{{ v|unique }}", {{"v", "aab"}}, "aab");
    row("dictsort of a string", "{{ v|dictsort:'a' }}", {{"v", "abc"}}, "abc");
    row("dictsort of a number", "{{ 5|dictsort:'a' }}", {}, "5");
    // Items without attributes to look up leave the list in its given order, and it is still
    // returned as a list.
    row("dictsort of a list of words", "{{ l|dictsort:'a' }}", {{"l", QVariantList{"b", "a"}}}, "[u'b', u'a']", false);
    row("dictsortreversed of a list of numbers", "{{ l|dictsortreversed:'a' }}", {{"l", QVariantList{1, 2}}},
        "[1, 2]");
    row("dictsort without a key", "{{ l|dictsort }}", {{"l", QVariantList{QVariantList{"b"}, QVariantList{"a"}}}},
        "[[u'b'], [u'a']]", false);
}

void TestDefaultFilters::lists()
{
    renderRow();
}

// Covers filters that judge a value by its truth, its absence or its count. Empty text and 0 are
// false but present, while a missing variable is neither, so the expected results of default and
// default_if_none differ.
void TestDefaultFilters::logic_data()
{
    addColumns();
    row("default of empty", "{{ v|default:'none' }}", {{"v", ""}}, "none");
    row("default of text", "{{ v|default:'none' }}", {{"v", "x"}}, "x");
    row("default of 0", "{{ v|default:'none' }}", {{"v", 0}}, "none");
    row("default of missing", "{{ nothing|default:'none' }}", {}, "none");
    // A literal in the template was written by its author, so its markup is not escaped. The same
    // text from a variable is, as the next row shows.
    row("default keeps a literal trusted", "{{ v|default:'<b>' }}", {{"v", ""}}, "<b>");
    row("default escapes a variable", "{{ v|default:d }}", {{"v", ""}, {"d", "<i>"}}, "&lt;i&gt;");
    // The empty literal is safe, but the text that is returned comes from d. The mark has to
    // follow the value that was chosen and not the one that was replaced.
    row("default does not lend a safe input's mark", "{{ ''|default:d }}", {{"d", "<i>"}}, "&lt;i&gt;");
    row("default_if_none of missing", "{{ nothing|default_if_none:'none' }}", {}, "none");
    row("default_if_none of empty", "[{{ v|default_if_none:'none' }}]", {{"v", ""}}, "[]");
    row("default_if_none of 0", "{{ v|default_if_none:'none' }}", {{"v", 0}}, "0");
    row("divisibleby", "{{ 21|divisibleby:7 }}", {}, "true");
    row("divisibleby, no", "{{ 22|divisibleby:'7' }}", {}, "false");
    row("divisibleby 0", "[{{ 21|divisibleby:0 }}]", {}, "[]");
    row("divisibleby of a word", "[{{ v|divisibleby:2 }}]", {{"v", "x"}}, "[]");
    row("yesno true", "{{ v|yesno }}", {{"v", true}}, "yes");
    row("yesno false", "{{ v|yesno }}", {{"v", false}}, "no");
    row("yesno missing", "{{ nothing|yesno }}", {}, "maybe");
    // With two words there is none for a missing value, so it falls back to the word for false.
    row("yesno with two words, missing", "{{ nothing|yesno:'on,off' }}", {}, "off");
    row("yesno custom", "{{ v|yesno:'<y>,<n>,?' }}", {{"v", 1}}, "<y>");
    row("yesno words from a variable are escaped", "{{ v|yesno:w }}", {{"v", 1}, {"w", "<y>,<n>"}}, "&lt;y&gt;");
    // The member lookup must not change the trust: words reached through o.w count as variable
    // text just like those of a plain variable.
    row("yesno words from a variable's member are escaped", "{{ v|yesno:o.w }}",
        {{"v", 0}, {"o", QVariantHash{{"w", "<y>,<n>"}}}}, "&lt;n&gt;");
    row("yesno with one word", "{{ v|yesno:'yes' }}", {{"v", "in"}}, "in");
    // An empty word is a valid choice and gives empty output; it must not be taken for a word that
    // was left out.
    row("yesno empty words", "[{{ v|yesno:',n' }}][{{ f|yesno:'y,,m' }}][{{ nothing|yesno:'y,n,' }}]",
        {{"v", 1}, {"f", 0}}, "[][][]");
    row("pluralize 1", "[{{ 1|pluralize }}]", {}, "[]");
    row("pluralize 0", "{{ 0|pluralize }}", {}, "s");
    row("pluralize 2", "{{ 2|pluralize }}", {}, "s");
    row("pluralize a numeric string", "[{{ v|pluralize }}]", {{"v", "1"}}, "[]");
    // For a list its length is the count, so one item gives the singular whatever the item is.
    row("pluralize a list", "[{{ l|pluralize }}]", {{"l", QVariantList{1}}}, "[]");
    row("pluralize a longer list", "{{ l|pluralize }}", {{"l", QVariantList{1, 2}}}, "s");
    row("pluralize suffix", "{{ 2|pluralize:'es' }}", {}, "es");
    // With two endings the first is for the singular and the second for the plural. With a single
    // one, as in 'es', the singular gets nothing.
    row("pluralize y,ies singular", "{{ 1|pluralize:'y,ies' }}", {}, "y");
    row("pluralize y,ies plural", "{{ 3|pluralize:'y,ies' }}", {}, "ies");
    row("pluralize too many forms", "[{{ 3|pluralize:'a,b,c' }}]", {}, "[]");
    row("pluralize a word", "[{{ v|pluralize }}]", {{"v", "x"}}, "[]");
    // Neither ending is used when there is no count. Falling back to the singular "y" would print
    // something for a value that is not a number.
    row("pluralize a word with two endings", "[{{ v|pluralize:'y,ies' }}]", {{"v", "x"}}, "[]");
    row("pluralize missing with two endings", "[{{ nothing|pluralize:'y,ies' }}]", {}, "[]");
    row("pluralize too many forms of 1", "[{{ 1|pluralize:'a,b,c' }}]", {}, "[]");
    row("pluralize after length", "{{ l|length|pluralize }}", {{"l", QVariantList()}}, "s");
}

void TestDefaultFilters::logic()
{
    renderRow();
}

void TestDefaultFilters::numbers_data()
{
    addColumns();
    row("add ints", "{{ 1|add:2 }}", {}, "3");
    row("add numeric strings", "{{ v|add:'3' }}", {{"v", "5"}}, "8");
    row("add a double", "{{ v|add:1 }}", {{"v", 1.5}}, "2.5");
    row("add strings", "{{ v|add:w }}", {{"v", "<"}, {"w", ">"}}, "&lt;&gt;");
    row("add keeps safe strings safe", "{{ v|safe|add:'>' }}", {{"v", "<"}}, "<>");
    row("add lists", "{{ v|add:w }}", {{"v", QVariantList{1}}, {"w", QVariantList{2}}}, "[1, 2]");
    row("add a string and a number", "[{{ v|add:1 }}]", {{"v", "a"}}, "[]");
    row("add to missing", "[{{ nothing|add:1 }}]", {}, "[]");

    row("floatformat", "{{ v|floatformat }}", {{"v", 34.23234}}, "34.2");
    row("floatformat integral", "{{ v|floatformat }}", {{"v", 34.0}}, "34");
    row("floatformat rounds", "{{ v|floatformat }}", {{"v", 34.26}}, "34.3");
    // Without an argument the decimal is left out for integral input only. 9.96 is not integral,
    // so it keeps its decimal even though it rounds to 10.0.
    row("floatformat of a value rounding to integral", "{{ v|floatformat }}", {{"v", 9.96}}, "10.0");
    row("floatformat:3", "{{ v|floatformat:3 }}", {{"v", 34.23234}}, "34.232");
    row("floatformat:3 integral", "{{ v|floatformat:3 }}", {{"v", 34}}, "34.000");
    // A negative count drops the decimals only when the value is integral: 34.26 is padded to
    // three places, while 34.0 in the next row becomes "34".
    row("floatformat:-3", "{{ v|floatformat:-3 }}", {{"v", 34.26}}, "34.260");
    row("floatformat:-3 integral", "{{ v|floatformat:'-3' }}", {{"v", 34.0}}, "34");
    row("floatformat:0", "{{ v|floatformat:0 }}", {{"v", 34.5}}, "35");
    // The double nearest to 2.675 is slightly smaller than it, so rounding the binary value would
    // give 2.67. The filter rounds the decimal digits as they are written, half away from zero.
    row("floatformat:2 as written", "{{ v|floatformat:2 }}", {{"v", 2.675}}, "2.68");
    row("floatformat:2 benchmark price", "{{ v|floatformat:2 }}", {{"v", 98.707}}, "98.71");
    row("floatformat:2 pads", "{{ v|floatformat:2 }}", {{"v", 508.3}}, "508.30");
    row("floatformat carries", "{{ v|floatformat:1 }}", {{"v", 9.99}}, "10.0");
    row("floatformat of a small value", "{{ v|floatformat:1 }}", {{"v", 0.05}}, "0.1");
    // Rounding -0.04 to one place leaves zero, and the sign is dropped with the digits; otherwise
    // the output would be "-0.0".
    row("floatformat has no negative zero", "{{ v|floatformat }}", {{"v", -0.04}}, "0.0");
    row("floatformat of negative zero", "{{ v|floatformat }}", {{"v", -0.0}}, "0");
    row("floatformat negative", "{{ v|floatformat:2 }}", {{"v", -1.005}}, "-1.01");
    row("floatformat of a big value", "{{ v|floatformat:2 }}", {{"v", 1e20}}, "100000000000000000000.00");
    row("floatformat of a numeric string", "{{ v|floatformat }}", {{"v", "12.5"}}, "12.5");
    row("floatformat of a word", "[{{ v|floatformat }}]", {{"v", "abc"}}, "[]");
    row("floatformat of missing", "[{{ nothing|floatformat }}]", {}, "[]");
    row("floatformat with a word argument", "{{ v|floatformat:'x' }}", {{"v", 1.25}}, "1.25");
    // Values read exactly as a short decimal, and values that are not, round the same way.
    row("floatformat:2 half up from three decimals", "{{ v|floatformat:2 }}", {{"v", 0.125}}, "0.13");
    row("floatformat:2 of a small negative", "{{ v|floatformat:2 }}", {{"v", -0.004}}, "0.00");
    // The carry runs through each of the nines and adds a digit in front, while the sign is kept:
    // -999.995 becomes -1000.00.
    row("floatformat:2 carries into a new digit", "{{ v|floatformat:2 }}", {{"v", -999.995}}, "-1000.00");
    row("floatformat:2 of a long fraction", "{{ v|floatformat:2 }}", {{"v", 1.0000000001}}, "1.00");
    row("floatformat:9 pads", "{{ v|floatformat:9 }}", {{"v", 0.1}}, "0.100000000");
    row("floatformat:12 pads", "{{ v|floatformat:12 }}", {{"v", 0.1}}, "0.100000000000");
    // 2^50 is 1125899906842624, so this value is one below it and the next row two above. Both
    // must come out with every digit exact, whichever side of that bound they are on.
    row("floatformat:0 below 2^50", "{{ v|floatformat:0 }}", {{"v", 1125899906842623.0}}, "1125899906842623");
    row("floatformat:0 of 2^50 + 2", "{{ v|floatformat:0 }}", {{"v", 1125899906842626.0}}, "1125899906842626");
    row("floatformat of infinity", "{{ v|floatformat:2 }}", {{"v", std::numeric_limits<double>::infinity()}},
        "inf");

    // Digits are counted from the right, starting at 1: in 123456789 the second is 8. A position
    // past the first digit gives 0, and position 0 leaves the number as it is.
    row("get_digit", "{{ 123456789|get_digit:2 }}", {}, "8");
    row("get_digit beyond the digits", "{{ 123|get_digit:10 }}", {}, "0");
    row("get_digit 0", "{{ 123|get_digit:0 }}", {}, "123");
    row("get_digit of a word", "{{ v|get_digit:1 }}", {{"v", "x"}}, "x");

    row("filesizeformat 0", "{{ 0|filesizeformat }}", {}, "0\u00a0bytes");
    row("filesizeformat 1", "{{ 1|filesizeformat }}", {}, "1\u00a0byte");
    row("filesizeformat 999", "{{ 999|filesizeformat }}", {}, "999\u00a0bytes");
    // The units are powers of 1000, not 1024, so 1000 is the first value shown in KB, and 2048
    // below reads as 2.0 KB. The space before the unit is a no-break space.
    row("filesizeformat 1000", "{{ 1000|filesizeformat }}", {}, "1.0\u00a0KB");
    row("filesizeformat 1500", "{{ 1500|filesizeformat }}", {}, "1.5\u00a0KB");
    row("filesizeformat MB", "{{ 123456789|filesizeformat }}", {}, "123.5\u00a0MB");
    row("filesizeformat negative", "{{ v|filesizeformat }}", {{"v", -1}}, "-1\u00a0byte");
    row("filesizeformat of a numeric string", "{{ v|filesizeformat }}", {{"v", "2048"}}, "2.0\u00a0KB");
    row("filesizeformat of a word", "{{ v|filesizeformat }}", {{"v", "abc"}}, "0\u00a0bytes");
    // YB is the largest unit, so the number grows instead: 1e30 divided by 1e24 is 1000000.0.
    row("filesizeformat huge", "{{ v|filesizeformat }}", {{"v", 1e30}}, "1000000.0\u00a0YB");
}

void TestDefaultFilters::numbers()
{
    renderRow();
}

// Inputs are fixed moments, and the rows that expect a span pass the second moment as the
// argument, so no expected text depends on the day the test runs.
void TestDefaultFilters::dates_data()
{
    addColumns();
    const QDate day(2024, 1, 2);
    const QDateTime moment(day, QTime(3, 4, 5));
    const Row d{{"d", day}};
    const Row dt{{"d", moment}};

    row("date", "{{ d|date:'yyyy-MM-dd' }}", d, "2024-01-02");
    row("date default format", "{{ d|date }}", d, "Jan 2, 2024");
    row("date of a date-time", "{{ d|date:'dd.MM.yyyy HH:mm' }}", dt, "02.01.2024 03:04");
    row("date of an ISO string", "{{ d|date:'d MMM' }}", {{"d", "2024-03-04T05:06:07"}}, "4 Mar");
    row("date of an ISO day", "{{ d|date:'d.M.yy' }}", {{"d", "2024-03-04"}}, "4.3.24");
    // A plain time has no day to format, so the result is empty. A date given to the time filter
    // behaves the same way in the last row of this group.
    row("date of a time", "[{{ t|date:'yyyy' }}]", {{"t", QTime(1, 2)}}, "[]");
    row("date of a word", "[{{ d|date }}]", {{"d", "soon"}}, "[]");
    row("date format text is escaped", "{{ d|date:'<yyyy>' }}", d, "&lt;2024&gt;");
    row("time", "{{ t|time }}", {{"t", QTime(13, 5)}}, "13:05");
    row("time of a date-time", "{{ d|time:'HH:mm:ss' }}", dt, "03:04:05");
    row("time of an ISO time", "{{ t|time:'h:mm ap' }}", {{"t", "22:30"}}, "10:30 pm");
    row("time of a date", "[{{ d|time }}]", d, "[]");

    // Counted from d, r1 is 14 days and 3 hours later, r2 is 17 days later, r3 is 59 seconds later
    // and r4 is an hour earlier.
    const Row span{{"d", QDateTime(QDate(2024, 1, 1), QTime(0, 0))},
                   {"r1", QDateTime(QDate(2024, 1, 15), QTime(3, 0))},
                   {"r2", QDateTime(QDate(2024, 1, 18), QTime(0, 0))},
                   {"r3", QDateTime(QDate(2024, 1, 1), QTime(0, 0, 59))},
                   {"r4", QDateTime(QDate(2023, 12, 31), QTime(23, 0))},
                   {"day", QDate(2025, 1, 1)}};
    // The second unit must directly follow the first. After 2 weeks there are 0 days left, so the
    // output stops and the remaining 3 hours are not shown.
    row("timesince, next unit zero", "{{ d|timesince:r1 }}", span, "2\u00a0weeks");
    row("timesince, two units", "{{ d|timesince:r2 }}", span, "2\u00a0weeks, 3\u00a0days");
    row("timesince under a minute", "{{ d|timesince:r3 }}", span, "0\u00a0minutes");
    // A span that runs backwards is shown as zero and never as a negative number.
    row("timesince of a later moment", "{{ d|timesince:r4 }}", span, "0\u00a0minutes");
    row("timeuntil", "{{ r2|timeuntil:d }}", span, "2\u00a0weeks, 3\u00a0days");
    // A QDate counts from midnight. 2024 has 366 days, and the span still reads as one year with
    // no second unit.
    row("timeuntil of a day", "{{ day|timeuntil:d }}", span, "1\u00a0year");
    row("timeuntil of ISO strings", "{{ a|timeuntil:b }}", {{"a", "2024-01-01T02:30:00"}, {"b", "2024-01-01"}},
        "2\u00a0hours, 30\u00a0minutes");
    row("timesince of a word", "[{{ v|timesince }}]", {{"v", "x"}}, "[]");
    row("timesince against a word", "[{{ d|timesince:'x' }}]", span, "[]");
}

void TestDefaultFilters::dates()
{
    renderRow();
}

// Checks filters that write or read markup themselves, so the expected text shows which parts they
// escape, which they copy and where they put closing tags.
void TestDefaultFilters::html_data()
{
    addColumns();
    // The value holds characters that the address and the visible text treat differently: in the
    // href the quote becomes %27, in the text it becomes &#39;.
    const Row mixed{{"v", "<b> http://x.org/?a=1&b=2'c"}};
    row("urlize", "{{ v|urlize }}", {{"v", "see www.example.com now"}},
        "see <a href=\"http://www.example.com\" rel=\"nofollow\">www.example.com</a> now");
    row("urlize escapes text and address", "{{ v|urlize }}", mixed,
        "&lt;b&gt; <a href=\"http://x.org/?a=1&amp;b=2%27c\" rel=\"nofollow\">http://x.org/?a=1&amp;b=2&#39;c</a>");
    // The text between the tags is left raw, but the ampersand in the href is still escaped,
    // because an attribute value needs that in either mode.
    row("urlize, auto-escaping off", "{{ v|urlize }}", mixed,
        "<b> <a href=\"http://x.org/?a=1&amp;b=2%27c\" rel=\"nofollow\">http://x.org/?a=1&b=2'c</a>", false);
    // The full stop ends the sentence and stays outside the link.
    row("urlize of an e-mail address", "{{ v|urlize }}", {{"v", "mail ada@example.org."}},
        "mail <a href=\"mailto:ada@example.org\">ada@example.org</a>.");
    // The bracket that closes "F_(b" has its partner inside the address and belongs to it. The
    // last one pairs with the bracket before "see" and is left outside.
    row("urlize keeps balanced parentheses", "{{ v|urlize }}", {{"v", "(see https://en.wikipedia.org/wiki/F_(b))"}},
        "(see <a href=\"https://en.wikipedia.org/wiki/F_(b)\" rel=\"nofollow\">"
        "https://en.wikipedia.org/wiki/F_(b)</a>)");
    row("urlize encodes the address", "{{ v|urlize }}", {{"v", u8("http://example.com/é")}},
        u8("<a href=\"http://example.com/%C3%A9\" rel=\"nofollow\">http://example.com/é</a>"));
    row("urlize leaves other words", "{{ v|urlize }}", {{"v", "file.txt a@b http:// <x>"}},
        "file.txt a@b http:// &lt;x&gt;");
    // In safe text "&amp;" is read as one ampersand and escaped again on output, so it does not
    // become "&amp;amp;" in the link.
    row("urlize of safe text reads its entities", "{{ v|safe|urlize }}", {{"v", "<i>hi</i> x.com/?a&amp;b"}},
        "<i>hi</i> <a href=\"http://x.com/?a&amp;b\" rel=\"nofollow\">x.com/?a&amp;b</a>");
    row("urlizetrunc", "{{ v|urlizetrunc:10 }}", {{"v", "go to http://example.com/long"}},
        u8("go to <a href=\"http://example.com/long\" rel=\"nofollow\">http://ex…</a>"));
    row("urlizetrunc, auto-escaping off", "{{ v|urlizetrunc:4 }}", {{"v", "<www.a.com>"}},
        u8("<<a href=\"http://www.a.com\" rel=\"nofollow\">www…</a>>"), false);
    row("urlizetrunc of a short address", "{{ v|urlizetrunc:20 }}", {{"v", "a.net"}},
        "<a href=\"http://a.net\" rel=\"nofollow\">a.net</a>");
    row("urlizetrunc with a word argument", "{{ v|urlizetrunc:'x' }}", {{"v", "<a> www.x.com"}}, "&lt;a&gt; www.x.com");
    row("urlizetrunc:0", "{{ v|urlizetrunc:0 }}", {{"v", "www.x.com"}}, "www.x.com");

    const Row para{{"v", "<p>Hello <b>world</b></p>"}};
    // Tags do not count, and the ellipsis does: "Hello " has 6 characters and "…" is the seventh.
    // The ellipsis lands inside the <b> that is open at that point, and both open tags are closed
    // after it.
    row("truncatechars_html", "{{ v|safe|truncatechars_html:7 }}", para, u8("<p>Hello <b>…</b></p>"));
    row("truncatechars_html of short text", "{{ v|safe|truncatechars_html:11 }}", para, "<p>Hello <b>world</b></p>");
    row("truncatechars_html counts an entity once", "{{ v|safe|truncatechars_html:4 }}", {{"v", "a&amp;bcd"}},
        u8("a&amp;b…"));
    // Neither <br> nor <img/> gets a closing tag. The cut comes before "c", so the <P> behind it
    // is never opened and needs none either.
    row("truncatechars_html leaves void elements open", "{{ v|safe|truncatechars_html:3 }}",
        {{"v", "a<br>b<img/>c<P>de"}}, u8("a<br>b<img/>…"));
    // Closing tags are written innermost first and in lower case, whatever the case of the opening
    // tag.
    row("truncatechars_html closes in order", "{{ v|safe|truncatechars_html:2 }}",
        {{"v", "<div><i><B>abc</B></i></div>"}}, u8("<div><i><B>a…</b></i></div>"));
    row("truncatechars_html of unsafe text is escaped", "{{ v|truncatechars_html:2 }}", {{"v", "<i>abc</i>"}},
        u8("&lt;i&gt;a…&lt;/i&gt;"));
    row("truncatechars_html, auto-escaping off", "{{ v|truncatechars_html:2 }}", {{"v", "<i>abc</i>"}},
        u8("<i>a…</i>"), false);
    row("truncatechars_html:0", "[{{ v|truncatechars_html:0 }}]", para, "[]");
    row("truncatechars_html with a word argument", "{{ v|safe|truncatechars_html:'x' }}", para,
        "<p>Hello <b>world</b></p>");
    // The second word ends inside <b>, so the ellipsis goes in there, before the closing tag. The
    // <i> after it is dropped as a whole.
    row("truncatewords_html", "{{ v|safe|truncatewords_html:2 }}", {{"v", "<p>one <b>two</b> <i>three</i></p>"}},
        u8("<p>one <b>two …</b></p>"));
    row("truncatewords_html keeps spacing when it does not cut", "{{ v|safe|truncatewords_html:2 }}",
        {{"v", "<p>one  two </p>"}}, "<p>one  two </p>");
    // "a<i>b" is one word, since only white space separates words. The <i> that the input leaves
    // open is closed after the cut.
    row("truncatewords_html: tags do not split words", "{{ v|safe|truncatewords_html:1 }}", {{"v", "a<i>b c d"}},
        u8("a<i>b …</i>"));
    row("truncatewords_html of unsafe text is escaped", "{{ v|truncatewords_html:1 }}", {{"v", "<b>x y</b>"}},
        u8("&lt;b&gt;x …&lt;/b&gt;"));
    row("truncatewords_html, auto-escaping off", "{{ v|truncatewords_html:1 }}", {{"v", "<b>x y</b>"}},
        u8("<b>x …</b>"), false);
    row("truncatewords_html:0", "[{{ v|truncatewords_html:0 }}]", {{"v", "a b"}}, "[]");
}

void TestDefaultFilters::html()
{
    renderRow();
}

void TestDefaultFilters::json_data()
{
    addColumns();
    // The entries cover each JSON kind that a template value can become, and a text that would end
    // a script element if it were copied as it is.
    const Row data{{"v", QVariantHash{{"a", QVariantList{1, 2.5, true, QVariant()}}, {"b", "</script><!--&"}}}};
    const QString dataJson =
        QStringLiteral("{\"a\":[1,2.5,true,null],\"b\":\"\\u003C/script\\u003E\\u003C!--\\u0026\"}");
    row("tojson", "{{ v|tojson }}", data, dataJson);
    row("tojson, auto-escaping off", "{{ v|tojson }}", data, dataJson, false);
    row("tojson of a text", "{{ v|tojson }}", {{"v", "a\"b'"}}, "\"a\\\"b'\"");
    row("tojson of missing", "{{ nothing|tojson }}", {}, "null");
    row("tojson of a number", "{{ v|tojson }}", {{"v", -3}}, "-3");
    // JSON has no number for NaN, so it is written as null.
    row("tojson of NaN", "{{ v|tojson }}", {{"v", std::numeric_limits<double>::quiet_NaN()}}, "null");
    row("tojson of a string list", "{{ v|tojson }}", {{"v", QStringList{"x", "y"}}}, "[\"x\",\"y\"]");
    row("tojson of a date", "{{ v|tojson }}", {{"v", QDate(2024, 1, 2)}}, "\"2024-01-02\"");
    row("json_script", "{{ v|json_script:'data' }}", {{"v", QVariantList{"<b>"}}},
        "<script id=\"data\" type=\"application/json\">[\"\\u003Cb\\u003E\"]</script>");
    row("json_script, auto-escaping off", "{{ v|json_script:'d' }}", {{"v", "&"}},
        "<script id=\"d\" type=\"application/json\">\"\\u0026\"</script>", false);
    // The id ends up in an attribute, so a quote in it must not close that attribute. It is
    // escaped even when it is a literal or auto-escaping is off, as the next row checks.
    row("json_script escapes the id", "{{ 1|json_script:id }}", {{"id", "x\"><script>"}},
        "<script id=\"x&quot;&gt;&lt;script&gt;\" type=\"application/json\">1</script>");
    row("json_script escapes a literal id too", "{{ 1|json_script:'a&b' }}", {},
        "<script id=\"a&amp;b\" type=\"application/json\">1</script>", false);
    row("json_script without an id", "{{ v|json_script }}", {{"v", QVariantHash{{"k", QVariantMap{}}}}},
        "<script type=\"application/json\">{\"k\":{}}</script>");
}

void TestDefaultFilters::json()
{
    renderRow();
}

void TestDefaultFilters::limits_data()
{
    // Arguments that would make one tag allocate without bound are refused;
    // 10,000 characters is the largest width any filter produces.
    addColumns();
    const Row ab{{"v", "ab"}};
    row("rjust at the limit", "{{ v|rjust:10000|length }}", ab, "10000");
    row("rjust above the limit", "{{ v|rjust:10001 }}", ab, "ab");
    // The width must be refused before any padding is built: an accepted INT_MAX would ask for
    // more than two billion characters from a single tag.
    row("ljust of INT_MAX", "{{ v|ljust:2147483647 }}", ab, "ab");
    // The number does not fit into an int. It has to be refused like any other large width and not
    // cut down to a small one.
    row("center of a huge string argument", "{{ v|center:'99999999999999' }}", ab, "ab");
    row("stringformat width at the limit", "{{ v|stringformat:'10000s'|length }}", ab, "10000");
    row("stringformat width above the limit", "{{ v|stringformat:'10001s' }}", ab, "ab");
    row("stringformat precision above the limit", "{{ v|stringformat:'.10001f' }}", {{"v", 1.5}}, "1.5");
    row("floatformat decimals above the limit", "{{ v|floatformat:100000 }}", {{"v", 1.5}}, "1.5");
    row("wordwrap above the limit", "{{ v|wordwrap:10001 }}", ab, "ab");
    // INT_MIN is treated like 0 and gives empty text. Negating it would overflow.
    row("truncatewords of INT_MIN", "[{{ v|truncatewords:-2147483648 }}]", ab, "[]");
    const Row thousand{{"v", QString(1000, QLatin1Char('a'))}};
    const Row more{{"v", QString(1001, QLatin1Char('a'))}};
    // Each "a" becomes eleven letters, so 1000 characters grow by exactly 10,000 to 11,000. With
    // 1001 the growth would be 10,010, and the input is returned unchanged.
    row("replace growing to the limit", "{{ v|replace:'a,bbbbbbbbbbb'|length }}", thousand, "11000");
    row("replace growing above the limit", "{{ v|replace:'a,bbbbbbbbbbb'|length }}", more, "1001");
}

void TestDefaultFilters::limits()
{
    renderRow();
}

// Calls the filters directly with nested maps, because missing keys and ties need a look at the
// order of whole records.
void TestDefaultFilters::dictSortByAttribute()
{
    // The age sits one level down, under "info", so the key "info.age" has to be resolved in two
    // steps.
    auto person = [](const QString &name, const QVariant &age) {
        return QVariant(QVariantHash{{"name", name}, {"info", QVariantHash{{"age", age}}}});
    };
    // "a" has an invalid age, and "b" and "d" share the age 4, so the order of those two shows
    // whether the sort is stable.
    const QVariantList people{person("c", 30), person("a", QVariant()), person("b", 4), person("d", 4)};
    auto names = [](const QVariant &sorted) {
        QStringList out;
        for (const QVariant &item : sorted.toList())
            out << item.toHash().value("name").toString();
        return out;
    };
    const QVariant key = QVariant::fromValue(SafeString(QStringLiteral("info.age"), SafeString::Safe));

    // Missing keys first, then numbers; equal keys keep their order.
    QCOMPARE(names(filter("dictsort")->applyFilter(people, key, false)), (QStringList{"a", "b", "d", "c"}));
    // Not the mirror image of the ascending result, which would be c, d, b, a: "b" still stands
    // before "d", so ties keep their input order in both directions.
    QCOMPARE(names(filter("dictsortreversed")->applyFilter(people, key, false)), (QStringList{"c", "b", "d", "a"}));
    const QVariant byName = QVariant::fromValue(SafeString(QStringLiteral("name"), SafeString::Safe));
    QCOMPARE(names(filter("dictsort")->applyFilter(people, byName, false)), (QStringList{"a", "b", "c", "d"}));
}

void TestDefaultFilters::listResults()
{
    // make_list and safeseq give lists whose items keep or gain the safe mark.
    const QVariant safeText = QVariant::fromValue(SafeString(QStringLiteral("<a"), SafeString::Safe));
    // The text "<a" is split into two items. The test looks at the mark of the single "<", because
    // that is the character that escaping would change.
    const QVariantList chars = filter("make_list")->applyFilter(safeText, {}, true).toList();
    QCOMPARE(chars.size(), 2);
    QVERIFY(getSafeString(chars.at(0)).isSafe());
    QCOMPARE(getSafeString(chars.at(0)).string(), QStringLiteral("<"));

    const QVariantList items = filter("safeseq")->applyFilter(QVariantList{"<a>", 2}, {}, true).toList();
    QCOMPARE(items.size(), 2);
    QVERIFY(getSafeString(items.at(0)).isSafe());
    // Only text gains the mark; the number must still be a number afterwards, so that later
    // filters can calculate with it.
    QCOMPARE(items.at(1), QVariant(2));
}

void TestDefaultFilters::addOverflowsToDouble()
{
    const QVariant sum =
        filter("add")->applyFilter(QVariant(std::numeric_limits<qlonglong>::max()), QVariant(1), false);
    // The sum is one more than qlonglong can hold. The result has to change its type to double,
    // where it is about 9.22e18, instead of wrapping to a negative number.
    QCOMPARE(sum.typeId(), int(QMetaType::Double));
    QVERIFY(sum.toDouble() > 9e18);
    // Exceeding int is not an overflow for the filter: 2147483647 + 1 comes back as the qlonglong
    // 2147483648. The expected value is widened before the 1 is added, as the int addition itself
    // would overflow.
    QCOMPARE(filter("add")->applyFilter(QVariant(std::numeric_limits<int>::max()), QVariant(1), false),
             QVariant(qlonglong(std::numeric_limits<int>::max()) + 1));
    // sum keeps the same rule for a list.
    const QVariant total = filter("sum")->applyFilter(
        QVariantList{std::numeric_limits<qlonglong>::max(), 1, std::numeric_limits<int>::max()}, {}, false);
    // The limit is crossed at the second item, and the third is then added to a double, so the
    // type must not fall back to an integer.
    QCOMPARE(total.typeId(), int(QMetaType::Double));
    QVERIFY(total.toDouble() > 9e18);
    QCOMPARE(filter("sum")->applyFilter(QVariantList{std::numeric_limits<int>::max(), 1}, {}, false),
             QVariant(qlonglong(std::numeric_limits<int>::max()) + 1));
}

void TestDefaultFilters::oddValuesStayBounded()
{
    // Every filter against values and arguments of every odd kind: nothing
    // may throw or crash, and no result may grow past a bound set by its
    // input and the 10,000-character width limit.
    QVariantList deep{"leaf"};
    // Each round wraps the list once more, which ends in 501 nested levels. Filters that walk or
    // print lists recursively have to cope with that depth.
    for (int i = 0; i < 500; ++i)
        deep = QVariantList{"x", deep};
    QString longText;
    for (int i = 0; i < 2000; ++i)
        longText += QStringLiteral("<a href='x'>word</a> & \"q\"\r\n\n\t-- ");
    // A low surrogate without its high half and the other way round: valid for QString but not for
    // UTF-16, so code that steps over pairs must not read past the end.
    const QString loneSurrogates = QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00);
    const QVariant safe = QVariant::fromValue(SafeString(QStringLiteral("<b>&amp;</b>"), SafeString::Safe));

    // Holds null values, the ends of the number ranges, invalid and extreme dates, containers and
    // object pointers. The byte array gets its length explicitly because it contains a zero byte.
    const QVariantList inputs{
        QVariant(), QVariant::fromValue(nullptr), true, std::numeric_limits<int>::min(),
        std::numeric_limits<qlonglong>::min(), std::numeric_limits<qulonglong>::max(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(), 1e308, -0.0,
        QString(), longText, loneSurrogates, safe, deep, QVariantList{QVariant(), QVariantHash{}, 1.5},
        QVariantHash{{"a", 1}}, QVariantMap{{"a", QVariantList{}}}, QStringList{"a", ""},
        QVariant::fromValue(static_cast<QObject *>(this)), QVariant::fromValue(static_cast<QObject *>(nullptr)),
        QDate(), QDateTime(QDate(1, 1, 1), QTime(0, 0)), QTime(23, 59), QByteArray("\xff\x00x", 3),
    };
    // Aims at the argument parsers: widths at both ends of int, slices, formats with several flags
    // at the 10,000 limit, a number too large for qlonglong, and types that are no argument at
    // all.
    const QVariantList arguments{
        QVariant(), 0, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), QString(),
        QVariant::fromValue(SafeString(QStringLiteral("abc"), SafeString::Safe)), QStringLiteral(":"),
        QStringLiteral("::-1"), QStringLiteral("%s"), QStringLiteral("%n%n"), QStringLiteral("%-+ #010000.10000f"),
        QStringLiteral("99999999999999999999"), QStringLiteral("a,b,c,d"), QVariantList{1}, QVariantHash{{"a", 1}},
        std::numeric_limits<double>::quiet_NaN(), QDateTime(QDate(9999, 12, 31), QTime(23, 59)),
    };

    // dictsort looks attributes up in scalars, which the lookup registry reports.
    QLoggingCategory::setFilterRules(QStringLiteral("orbit.quillet.customtyperegistry.warning=false"));
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        for (const QVariant &input : inputs) {
            // Lists are measured by their printed form and other values by their text, the same
            // way for input and result, so that the two sizes can be compared.
            const qsizetype inputSize = input.typeId() == QMetaType::QVariantList
                ? toString(input.toList()).string().size()
                : getSafeString(input).string().size();
            for (const QVariant &argument : arguments) {
                // Both modes are run because a filter may escape the text itself in one of them,
                // which makes its result longer.
                for (const bool autoescape : {true, false}) {
                    const QVariant result = it.value()->applyFilter(input, argument, autoescape);
                    const qsizetype size = result.typeId() == QMetaType::QVariantList
                        ? toString(result.toList()).string().size()
                        : getSafeString(result).string().size();
                    // The factor 8 leaves room for escaping and markup added per character, and
                    // the constant for padding up to the width limit. An empty input may thus
                    // yield up to 30,064 characters, and the long text of 66,000 up to 558,064.
                    QVERIFY2(size <= 8 * inputSize + 3 * 10000 + 64,
                             qPrintable(QStringLiteral("%1 gave %2 characters").arg(it.key()).arg(size)));
                }
            }
        }
    }
    // The filter rules apply to the whole process, so they are cleared once the loop is done.
    QLoggingCategory::setFilterRules(QString());
}

// Creates main() with a QCoreApplication, so the test runs without a display. The include below is
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDefaultFilters)

#include "tst_defaultfilters.moc"
