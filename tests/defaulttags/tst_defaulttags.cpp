// The standard tag library: every tag rendered through real templates, its escaping, odd values and syntax errors.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/node.h>
#include <quillet/rendercontext.h>
#include <quillet/safestring.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>
#include <quillet/util.h>

#include <QtCore/QDate>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QPluginLoader>
#include <QtTest/QtTest>

#include <algorithm>
#include <functional>
#include <limits>

using namespace Quillet;

namespace
{

// Decodes the narrow literals of this file as UTF-8, so that byte pairs such as \xc2\xa0 in the
// spaceless rows reach the template as one no-break space instead of two characters. Row texts and
// expected outputs both go through here, so they are compared in the same form.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Declares the four columns that checkRender() fetches by name and type. A _data function has to
// call this before its first row, and the order must stay the order in which row() streams its
// values.
void addRenderColumns()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QVariantHash>("context");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("autoescape");
}

// Adds one case for checkRender(). The expected text is compared exactly, spaces included, and
// auto-escaping is on unless the last argument says otherwise, so rows that pass false usually sit
// beside a twin that shows the escaped form.
void row(const char *name, const char *templateText, const QVariantHash &context, const char *expected,
         bool autoescape = true)
{
    QTest::newRow(name) << u8(templateText) << context << u8(expected) << autoescape;
}

// Builds one entry of the "people" list. The regroup rows read these keys by name and depend on
// the order and values: the groups run staff, staff, guest, staff and the ages 30, 41, 25, 35.
QVariantHash person(const char *name, const char *group, int age)
{
    return {{QStringLiteral("name"), u8(name)}, {QStringLiteral("group"), u8(group)}, {QStringLiteral("age"), age}};
}

// The fixture most rows share: numbers, strings with markup, lists and mappings.
QVariantHash sample()
{
    // Built anew on every call. The rows use the name "nothing" as their missing value, so no key
    // of that name may be added, while "none" is present but an empty list. The last entry of
    // "pairs" has one element, to leave the second name of an unpacking loop without a value. Many
    // expected outputs count or order these entries, so a changed value has to be followed through
    // all the rows.
    return {
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("zero"), 0},
        {QStringLiteral("one"), 1},
        {QStringLiteral("five"), 5},
        {QStringLiteral("half"), 0.5},
        {QStringLiteral("name"), QStringLiteral("<Bob & Co>")},
        {QStringLiteral("word"), QStringLiteral("abc")},
        {QStringLiteral("numeric"), QStringLiteral("5")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("list"), QVariantList{1, 2, 3}},
        {QStringLiteral("dupes"), QVariantList{1, 1, 2, 2, 2, 3, 1}},
        {QStringLiteral("none"), QVariantList()},
        {QStringLiteral("markup"), QVariantList{QStringLiteral("<a>"), QStringLiteral("b&c")}},
        {QStringLiteral("pairs"), QVariantList{QVariantList{1, QStringLiteral("a")}, QVariantList{2, QStringLiteral("b")},
                                               QVariantList{3}}},
        {QStringLiteral("map"), QVariantHash{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}, {QStringLiteral("c"), 3}}},
        {QStringLiteral("grid"), QVariantList{QVariantList{1, 2}, QVariantList{3, 4}}},
        {QStringLiteral("people"),
         QVariantList{person("Ann", "staff", 30), person("Ben", "staff", 41), person("Cid", "guest", 25),
                      person("Dee", "staff", 35)}},
        {QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()},
        {QStringLiteral("big"), QVariant(qlonglong(6000000000LL))},
        {QStringLiteral("mixed"), QVariantList{1, QStringLiteral("a"), 2.5, QVariant()}},
        {QStringLiteral("nested"), QVariantList{QVariantList{1, 2, 3}, QStringLiteral("x")}},
        {QStringLiteral("date"), QDate(2024, 3, 1)},
        {QStringLiteral("later"), QDate(2024, 3, 2)},
    };
}

// A loader that knows one media file and no templates.
class MediaLoader : public AbstractTemplateLoader
{
public:
    // Hands back a default-constructed Template, in step with canLoadTemplate() below, which
    // answers false for any name.
    Template loadByName(const QString &, const Engine *) const override { return {}; }
    // Returns the base directory and the file name as two parts, since the context records media
    // as such pairs. The directory ends in a slash because mediaFinder() expects the two parts to
    // join as /srv/media/css/site.css. A pair of empty strings means that the file was not found.
    std::pair<QString, QString> getMediaUri(const QString &fileName) const override
    {
        if (fileName == QLatin1String("css/site.css"))
            return {QStringLiteral("/srv/media/"), fileName};
        return {};
    }
    bool canLoadTemplate(const QString &) const override { return false; }
};

// Counts its live copies: a map that holds one is alive.
struct LiveMark {
    // Constructions minus destructions over the whole process. It is static, so it has to be back
    // at 0 when a test that makes marks has finished.
    static inline int live = 0;
    LiveMark() { ++live; }
    // The declared copy constructor also keeps the compiler from generating a move constructor, so
    // a moved mark goes through here and is counted like a copy, and its source is counted down
    // when it is destroyed.
    LiveMark(const LiveMark &) { ++live; }
    // Assignment leaves the count alone, because both objects exist already and each was counted
    // when it was constructed.
    LiveMark &operator=(const LiveMark &) = default;
    ~LiveMark() { --live; }
};

// A property that makes a large map on every read, as a model object's getter does.
class MapMaker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap big READ big)
public:
    // Makes a map of 13 entries, k0 to k11 and the mark, and notes how many such maps exist at
    // that moment. A caller that keeps an earlier result while it reads again raises mostAlive to
    // 2.
    QVariantMap big() const
    {
        QVariantMap map;
        for (int i = 0; i < 12; ++i)
            map.insert(QStringLiteral("k%1").arg(i), i);
        // The temporary mark and the temporary variant are gone at the end of this statement, so
        // from the next line on the map accounts for exactly one live mark. Measuring before that
        // point would count temporaries as well.
        map.insert(QStringLiteral("mark"), QVariant::fromValue(LiveMark()));
        mostAlive = std::max(mostAlive, LiveMark::live);
        return map;
    }
    // Mutable because the property getter that updates it is const.
    mutable int mostAlive = 0;
};

} // namespace

// The macro specializes a template of Qt's in the global namespace, so it stands after the unnamed
// namespace is closed and not beside the struct.
Q_DECLARE_METATYPE(LiveMark)

class TestDefaultTags : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once, before the first test function, so the plug-in path is set by
    // the time a template is parsed.
    void initTestCase();

    void library();

    // Qt Test pairs a slot with the slot of the same name plus _data and runs the test once for
    // every row that one adds. Renaming one of the two without the other breaks the pair.
    void ifTag_data();
    void ifTag();
    void forTag_data();
    void forTag();
    void scopes_data();
    void scopes();
    void largeMaps_data();
    void largeMaps();
    void madeMapsLetGo();
    void stateful_data();
    void stateful();
    void output_data();
    void output();
    void loops_data();
    void loops();
    void oddValues_data();
    void oddValues();

    void now();
    void lorem();
    void debug();
    void nodeParents();
    void debugAfterNestedLoops();
    void mediaFinder();
    void stateDoesNotOutliveRender();
    void failedRenderRestoresContext();
    void renderErrors_data();
    void renderErrors();

    void syntaxErrors_data();
    void syntaxErrors();

private:
    // Kept out of the slots section, because Qt Test would run a private slot as a test of its
    // own, here without any row to fetch.
    void checkRender();
    // Shared by the tests that render or parse, except mediaFinder(), which sets up its own. It
    // gets no template loader, and failedRenderRestoresContext() relies on that: its include has
    // nowhere to find a template.
    Engine m_engine;
};

void TestDefaultTags::initTestCase()
{
    // The build must define the macro as a string literal, since QStringLiteral needs one;
    // library() also joins it to another literal by plain adjacency.
    m_engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
}

// The plug-in hands out a complete table of new factories on every call.
void TestDefaultTags::library()
{
    // The path has no file suffix; QPluginLoader tries the ones the platform uses. Going round the
    // engine here lets the test see the plug-in's own tables.
    QPluginLoader loader(QStringLiteral(QUILLET_BUILD_LIB_DIR "/orbit6/quillet/quillet_defaulttags"));
    // The cast gives null both when the plug-in cannot be loaded and when its root object does not
    // implement the interface. The loader's error string explains the first case.
    auto *library = qobject_cast<TagLibraryInterface *>(loader.instance());
    QVERIFY2(library, qPrintable(loader.errorString()));

    // Kept in sorted order, because the names from the table are sorted before the comparison. A
    // new tag has to be entered at its place in that order, not at the end.
    const QStringList expected{
        QStringLiteral("autoescape"), QStringLiteral("comment"),   QStringLiteral("cycle"),
        QStringLiteral("debug"),      QStringLiteral("filter"),    QStringLiteral("firstof"),
        QStringLiteral("for"),        QStringLiteral("if"),        QStringLiteral("ifchanged"),
        QStringLiteral("ifequal"),    QStringLiteral("ifnotequal"), QStringLiteral("load"),
        QStringLiteral("lorem"),      QStringLiteral("media_finder"), QStringLiteral("now"),
        QStringLiteral("range"),      QStringLiteral("regroup"),   QStringLiteral("resetcycle"),
        QStringLiteral("spaceless"),  QStringLiteral("templatetag"), QStringLiteral("verbatim"),
        QStringLiteral("widthratio"), QStringLiteral("with"),
    };
    // Two tables are taken to show that no factory is handed out twice. The caller owns what it
    // gets: if both held the same pointer under one name, the two qDeleteAll() calls at the end
    // would delete it twice.
    const auto first = library->factoryTable();
    const auto second = library->factoryTable();
    QStringList names = first.keys();
    names.sort();
    QCOMPARE(names, expected);
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        QVERIFY(second.value(it.key()) != it.value());
    QVERIFY(library->filterTable().isEmpty());
    qDeleteAll(first);
    qDeleteAll(second);
}

// Shared body of the table-driven render tests: parse, check for a parse error, render once,
// compare, check for a render error. A failing check returns from this function only, so the slots
// that call it do nothing afterwards.
void TestDefaultTags::checkRender()
{
    QFETCH(QString, templateText);
    QFETCH(QVariantHash, context);
    QFETCH(QString, expected);
    QFETCH(bool, autoescape);

    const Template t = m_engine.newTemplate(templateText, QStringLiteral("t"));
    // Checked before rendering, so that a template that did not parse is reported with its message
    // instead of as a puzzling difference in output.
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
    Context c(context);
    c.setAutoEscape(autoescape);
    QCOMPARE(t->render(&c), expected);
    // Rendering can set an error of its own and still return the text made up to that point, as
    // renderErrors() shows. Without this second look, a row whose expected text ends just where
    // the render stopped would pass.
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
}

void TestDefaultTags::ifTag_data()
{
    addRenderColumns();
    const QVariantHash s = sample();
    row("true", "{% if yes %}T{% endif %}", s, "T");
    row("false", "{% if no %}T{% endif %}", s, "");
    row("missing is false", "{% if nothing %}T{% else %}F{% endif %}", s, "F");
    row("empty list is false", "{% if none %}T{% else %}F{% endif %}", s, "F");
    // The conditions are tried in order: false, then 0, then 5, which is true and gives 3. The
    // next one, with the value 1, is true as well, so the row also shows that a later true branch
    // is not rendered.
    row("first true elif", "{% if no %}1{% elif zero %}2{% elif five %}3{% elif one %}4{% else %}5{% endif %}", s, "3");
    row("else after elifs", "{% if no %}1{% elif zero %}2{% else %}3{% endif %}", s, "3");
    // Precedence from loosest: or, and, not, comparisons.
    row("or looser than and", "{% if yes or no and no %}T{% else %}F{% endif %}", s, "T");
    // Read as (no and no) or yes, which is true. If "or" bound first, it would be no and (no or
    // yes), which is false.
    row("and binds first", "{% if no and no or yes %}T{% else %}F{% endif %}", s, "T");
    // Read as (not yes) or yes, which is true; a "not" that took in the whole rest would give not
    // (yes or yes), which is false.
    row("not binds to operand", "{% if not yes or yes %}T{% else %}F{% endif %}", s, "T");
    row("not before and", "{% if not no and yes %}T{% else %}F{% endif %}", s, "T");
    row("not not", "{% if not not yes %}T{% endif %}", s, "T");
    row("not of comparison", "{% if not five == 5 %}T{% else %}F{% endif %}", s, "F");
    row("== on strings", "{% if word == \"abc\" %}T{% endif %}", s, "T");
    row("!= on strings", "{% if word != 'abc' %}T{% else %}F{% endif %}", s, "F");
    row("== int and double", "{% if one == 1.0 %}T{% endif %}", s, "T");
    // The text "5" does not equal the number 5: comparisons convert between number types but not
    // from text. The range and widthratio tags do read numbers from text, as their rows show.
    row("string is not a number", "{% if numeric == 5 %}T{% else %}F{% endif %}", s, "F");
    row("< numbers", "{% if one < five %}T{% endif %}", s, "T");
    row("> int and double", "{% if one > half %}T{% endif %}", s, "T");
    row("<= equal", "{% if five <= 5 %}T{% endif %}", s, "T");
    row(">= less", "{% if one >= five %}T{% else %}F{% endif %}", s, "F");
    row("< strings by text", "{% if word < 'abd' %}T{% endif %}", s, "T");
    row("dates compare", "{% if date < later %}T{% endif %}", s, "T");
    // Converted to a number, "5" would be less than 9 here and at least 1 in the next row, yet
    // both are expected to be false. So >= must not be worked out as the negation of <, which
    // would make one of the two true.
    row("string and number incomparable <", "{% if numeric < 9 %}T{% else %}F{% endif %}", s, "F");
    row("string and number incomparable >=", "{% if numeric >= 1 %}T{% else %}F{% endif %}", s, "F");
    row("missing incomparable", "{% if nothing < 1 %}T{% elif nothing >= 1 %}T{% else %}F{% endif %}", s, "F");
    row("list incomparable", "{% if list > 1 %}T{% else %}F{% endif %}", s, "F");
    row("in list", "{% if 2 in list %}T{% endif %}", s, "T");
    row("not in list", "{% if 7 not in list %}T{% endif %}", s, "T");
    row("in string", "{% if 'bc' in word %}T{% endif %}", s, "T");
    // Membership in a mapping looks at the keys: "a" is one of them, "z" is not, so the second
    // condition prints nothing.
    row("in mapping keys", "{% if 'a' in map %}T{% endif %}{% if 'z' in map %}Z{% endif %}", s, "T");
    row("in missing", "{% if 1 in nothing %}T{% else %}F{% endif %}", s, "F");
    row("comparison in and", "{% if five > 3 and five != 7 %}T{% endif %}", s, "T");
    row("filter in operand", "{% if list|length == 3 %}T{% endif %}", s, "T");
    row("nested", "{% if yes %}a{% if no %}b{% else %}c{% endif %}d{% endif %}", s, "acd");
    // Comparisons are grouped from the left: one < five gives true, and that result is then
    // compared with yes.
    row("chained comparison", "{% if one < five == yes %}T{% endif %}", s, "T");
    // The first condition runs ((1 < 5) == yes) != no, that is true == true, then true != false,
    // and prints T. The second runs (5 < 1) == yes, that is false == true, and prints nothing.
    row("chain of three comparisons",
        "{% if one < five == yes != no %}T{% endif %}{% if five < one == yes %}F{% endif %}", s, "T");
    // The groups are false, false, and (not no) and yes, which is true, so the last one decides.
    // The next row has three false groups.
    row("or of ands", "{% if no and yes or yes and no or not no and yes %}T{% else %}F{% endif %}", s, "T");
    row("or of ands, all failing", "{% if yes and no or no and yes or not yes %}T{% else %}F{% endif %}", s, "F");
    row("not in an and run", "{% if yes and not no and not not yes %}T{% else %}F{% endif %}", s, "T");
    // Ints and doubles order numerically, in both directions; NaN and long integers beside them.
    row("int and double order",
        "{% if half < one and one > half and one <= 1.0 and one >= 1.0 and not one < 1.0 %}T{% endif %}", s, "T");
    // All four comparisons with NaN must come out false, also nan <= nan and the one with NaN on
    // the right. An implementation that turns a failed < into a true >= fails here.
    row("NaN is unordered", "{% if nan < 1 or nan >= 1 or nan <= nan or 1 > nan %}T{% else %}F{% endif %}", s, "F");
    row("long integers order", "{% if big > five and five < big and big >= 5000000000 %}T{% endif %}", s, "T");
    row("int equality", "{% if five == 5 and 5 == five and five != one and not five != 5 %}T{% endif %}", s, "T");
    row("literal on the left", "{% if 'abc' == word and 3 < five and 'b' in word %}T{% endif %}", s, "T");
    // Membership uses the same equality as ==: 2.0 finds the integer 2, and a list of mixed types
    // that ends in an invalid value can be searched without a match by accident.
    row("in list compares values", "{% if 2.0 in list and 'a' in mixed and markup.0 in markup and 3 not in mixed %}T"
        "{% endif %}", s, "T");
    // Lists are compared as whole values. The first element of "nested" is [1, 2, 3], equal to
    // "list", so T is printed; "grid" equals none of its elements, so no G follows.
    row("in list of lists", "{% if list in nested %}T{% endif %}{% if grid in nested %}G{% endif %}", s, "T");
    // Long conditions build a shallow tree: no deep recursion when parsing, rendering or deleting them.
    const auto longRow = [&s](const char *name, const QString &condition, const char *expected) {
        // Adds the row directly, since the condition is a QString made at run time and row() takes
        // literals. The last value is the autoescape column.
        QTest::newRow(name) << QStringLiteral("{% if %1 %}T{% else %}F{% endif %}").arg(condition) << s << u8(expected)
                            << true;
    };
    // The operand that decides stands last in this row and in the next, so the whole run of 100000
    // has to be evaluated before the result is known.
    longRow("100000 ors", QStringLiteral("no or ").repeated(100000) + QStringLiteral("yes"), "T");
    longRow("100000 ands", QStringLiteral("yes and ").repeated(100000) + QStringLiteral("no"), "F");
    // An even number of negations cancels out to true, and the next row has one more and is false.
    // Together they catch an implementation that drops or collapses the wrong number of them.
    longRow("100000 nots", QStringLiteral("not ").repeated(100000) + QStringLiteral("yes"), "T");
    longRow("100001 nots", QStringLiteral("not ").repeated(100001) + QStringLiteral("yes"), "F");
    // Grouped from the left, every partial result is true and is compared with yes again, so the
    // chain stays true to its end.
    longRow("100000 comparisons", QStringLiteral("yes") + QStringLiteral(" == yes").repeated(100000), "T");
}

void TestDefaultTags::ifTag()
{
    checkRender();
}

void TestDefaultTags::forTag_data()
{
    addRenderColumns();
    const QVariantHash s = sample();
    row("items", "{% for x in list %}[{{ x }}]{% endfor %}", s, "[1][2][3]");
    // For the first of three items the four values are 1, 0, 3 and 2, printed as 1032. The reverse
    // counters end at 1 and 0 on the last item, hence 3210.
    row("counters",
        "{% for x in list %}{{ forloop.counter }}{{ forloop.counter0 }}{{ forloop.revcounter }}"
        "{{ forloop.revcounter0 }} {% endfor %}",
        s, "1032 2121 3210 ");
    row("first and last", "{% for x in list %}{% if forloop.first %}<{% endif %}{{ x }}{% if forloop.last %}>{% endif %}"
        "{% endfor %}", s, "<123>");
    // Only the items are turned round; the counter still runs upwards, so item 3 comes with 1 and
    // item 1 with 3.
    row("reversed", "{% for x in list reversed %}{{ x }}{{ forloop.counter }} {% endfor %}", s, "31 22 13 ");
    row("empty list", "{% for x in none %}x{% empty %}nothing{% endfor %}", s, "nothing");
    row("missing value", "{% for x in nothing %}x{% empty %}nothing{% endfor %}", s, "nothing");
    row("no empty branch", "a{% for x in none %}x{% endfor %}b", s, "ab");
    // The third pair is the list with one element. Its missing second value leaves the name empty,
    // giving 3=; and no error.
    row("unpacking", "{% for n, l in pairs %}{{ n }}={{ l }};{% endfor %}", s, "1=a;2=b;3=;");
    row("unpacking without space", "{% for n,l in pairs %}{{ l }}{% endfor %}", s, "ab");
    // The sample lists the keys as b, a, c and keeps them in a hash, which has no order of its
    // own. The loop is expected to sort by key, which makes the output repeatable.
    row("mapping items in key order", "{% for k, v in map %}{{ k }}{{ v }}{% endfor %}", s, "a1b2c3");
    row("mapping items attribute", "{% for pair in map.items %}{% if pair.0 == 'b' %}{{ pair.1 }}{% endif %}{% endfor %}",
        s, "2");
    row("parentloop",
        "{% for row in grid %}{% for cell in row %}{{ forloop.parentloop.counter }}.{{ forloop.counter }}={{ cell }} "
        "{% endfor %}{% endfor %}",
        s, "1.1=1 1.2=2 2.1=3 2.2=4 ");
    // Loops one after the other, of other lengths and nesting, each see exactly their own forloop values.
    row("loops of other lengths in turn",
        "{% for x in list %}{{ forloop.revcounter }}{{ forloop.last }}{% endfor %}|{% for x in pairs.0 %}"
        "{{ forloop.revcounter }}{{ forloop.first }}{{ forloop.last }}{% endfor %}|{% for x in pairs.2 %}"
        "{{ forloop.counter }}{{ forloop.first }}{{ forloop.last }}{% endfor %}",
        s, "3false2false1true|2truefalse1falsetrue|1truetrue");
    // The inner loops before had a parent, the plain loop after them has none. A P in the output
    // would mean that the forloop data of an earlier loop had been reused with its parent still
    // set.
    row("no parentloop after a nested loop",
        "{% for row in grid %}{% for c in row %}{% endfor %}{% endfor %}{% for x in list %}"
        "{% if forloop.parentloop %}P{% endif %}{{ forloop.counter }}{% endfor %}",
        s, "123");
    // The reverse order of the row above: a plain loop first, then nested ones that need a parent.
    // The outer counter is 1 for both cells of the first row and 2 for both of the second.
    row("parentloop after a plain loop",
        "{% for a in list %}{% endfor %}{% for row in grid %}{% for c in row %}{{ forloop.parentloop.counter }}"
        "{% endfor %}{% endfor %}",
        s, "1122");
    // The inner loop has its own forloop while it runs; when it ends, the counter must be that of
    // the outer loop again, giving 1, 2, 3.
    row("outer forloop restored", "{% for a in list %}{% for b in grid %}{% endfor %}{{ forloop.counter }}{% endfor %}",
        s, "123");
    row("loop variable escaped", "{% for m in markup %}{{ m }} {% endfor %}", s, "&lt;a&gt; b&amp;c ");
    row("loop variable unescaped", "{% for m in markup %}{{ m }} {% endfor %}", s, "<a> b&c ", false);
    // A string is not taken apart into characters but counts as one item. A number, in the next
    // row, has no items at all and goes to the empty branch.
    row("string is one item", "{% for c in word %}[{{ c }}]{% endfor %}", s, "[abc]");
    row("number iterates nothing", "{% for c in five %}x{% empty %}-{% endfor %}", s, "-");
    row("filtered sequence", "{% for w in 'b a c'|make_list %}{{ w }}{% endfor %}", s, "b a c");
}

void TestDefaultTags::forTag()
{
    checkRender();
}

// Tags that bind names open a scope of their own and close it again.
void TestDefaultTags::scopes_data()
{
    addRenderColumns();
    const QVariantHash s = sample();
    // The loop variable has the name of a context value. It hides that value inside the loop, and
    // after the loop the old abc is visible again, since the scope was dropped and nothing
    // overwritten.
    row("loop variable shadows and is restored", "{% for word in list %}{{ word }}{% endfor %}{{ word }}", s, "123abc");
    row("forloop gone after loop", "{% for x in list %}{% endfor %}[{{ forloop.counter }}]", s, "[]");
    row("with as", "{% with list|length as n %}{{ n }}{% endwith %}[{{ n }}]", s, "3[]");
    row("with several", "{% with a=one b=name %}{{ a }}{{ b }}{% endwith %}", s, "1&lt;Bob &amp; Co&gt;");
    // All values are resolved before any name is bound. With one = 1 and five = 5 outside, the
    // swap gives 51; binding them one after the other would let the second value see the new "one"
    // and give 55.
    row("with resolves in outer scope", "{% with one=five five=one %}{{ one }}{{ five }}{% endwith %}", s, "51");
    row("with shadows", "{% with word='x' %}{{ word }}{% endwith %}{{ word }}", s, "xabc");
    row("with unescaped", "{% with b=name %}{{ b }}{% endwith %}", s, "<Bob & Co>", false);
    row("range end", "{% range 3 as i %}{{ i }}{% endrange %}", s, "012");
    row("range start end", "{% range 2 5 as i %}{{ i }}{% endrange %}", s, "234");
    // The end is exclusive: 0, 3, 6, 9, and the next value 12 is past 10. With the negative step
    // below it is 5, 3, 1, and -1 is past 0.
    row("range step", "{% range 0 10 3 as i %}{{ i }}{% endrange %}", s, "0369");
    row("range negative step", "{% range 5 0 -2 as i %}{{ i }}{% endrange %}", s, "531");
    // With the default step of 1 a start above the end gives no iterations; the direction is not
    // guessed from the two bounds.
    row("range empty", "{% range 5 2 as i %}{{ i }}{% endrange %}x", s, "x");
    row("range variables", "{% range one five as i %}{{ i }}{% endrange %}", s, "1234");
    row("range numeric string", "{% range numeric as i %}{{ i }}{% endrange %}", s, "01234");
    row("range restores", "{% range 2 as word %}{% endrange %}{{ word }}", s, "abc");
    // Only neighbours are grouped, and the list is not sorted first. Dee is staff like Ann and
    // Ben, but the guest between them has closed that group, so a second staff group is opened.
    row("regroup", "{% regroup people by group as groups %}{% for g in groups %}{{ g.grouper }}:"
        "{% for p in g.list %}{{ p.name }}{% endfor %} {% endfor %}", s,
        "staff:AnnBen guest:Cid staff:Dee ");
    row("regroup missing list", "{% regroup nothing by group as groups %}{{ groups|length }}", s, "0");
    // No person has the attribute, so all four groupers are equally empty and fall into a single
    // group: one group, with four items.
    row("regroup missing attribute",
        "{% regroup people by x as groups %}{{ groups|length }}:{{ groups.0.list|length }}", s, "1:4");
    // The grouper is a filter expression resolved for each item; its first name is the item's attribute.
    row("regroup by a filter expression",
        "{% regroup tagged by tags|join:\"\" as groups %}{% for g in groups %}{{ g.grouper }}:"
        "{% for i in g.list %}{{ i.n }}{% endfor %} {% endfor %}",
        {{QStringLiteral("tagged"),
          QVariantList{QVariantHash{{QStringLiteral("n"), 1}, {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}}},
                       QVariantHash{{QStringLiteral("n"), 2}, {QStringLiteral("tags"), QVariantList{QStringLiteral("ab")}}},
                       QVariantHash{{QStringLiteral("n"), 3}, {QStringLiteral("tags"), QVariantList{QStringLiteral("b")}}}}}},
        "ab:12 b:3 ");
    // The first letters in lower case are a, b, c and d, four different groupers, so there are
    // four groups.
    row("regroup by a path and filter", "{% regroup people by name|slice:\":1\"|lower as g %}{{ g|length }}", s, "4");
    // The ages 30, 41, 25 and 35 divided by 5 give yes, no, yes, yes, which makes runs of one, one
    // and two. The argument "five" is not a key of the items, so it is found in the context.
    row("regroup by a filter with a context argument",
        "{% regroup people by age|divisibleby:five as g %}{% for x in g %}{% if x.grouper %}y{% else %}n{% endif %}"
        "{{ x.list|length }} {% endfor %}",
        s, "y1 n1 y2 ");
    // The context has a "word" with the value abc, the people have none. The first name of the
    // grouper belongs to the item, so it must be missing here and the default used, instead of
    // falling back to the context.
    row("regroup attribute shadows the context", "{% regroup people by word|default:\"-\" as g %}{{ g.0.grouper }}",
        s, "-");
    // The grouper is kept unescaped and escaped when it is printed, like any other value. The twin
    // row below prints the same grouper with escaping off.
    row("regroup escapes the grouper", "{% regroup items by t|upper as g %}{{ g.0.grouper }}",
        {{QStringLiteral("items"), QVariantList{QVariantHash{{QStringLiteral("t"), QStringLiteral("<a>")}}}}},
        "&lt;A&gt;");
    row("regroup grouper unescaped", "{% regroup items by t|upper as g %}{{ g.0.grouper }}",
        {{QStringLiteral("items"), QVariantList{QVariantHash{{QStringLiteral("t"), QStringLiteral("<a>")}}}}},
        "<A>", false);
}

void TestDefaultTags::scopes()
{
    checkRender();
}

// Maps of more keys than a lookup walks one by one, read again and again in one render: each lookup finds its
// own map's value, also when the names of one map are read in another, when a name stands for another map
// further in, and when every loop item is a map made anew (JSON converted as it is stored) in the place of the
// one before.
void TestDefaultTags::largeMaps_data()
{
    addRenderColumns();
    // Gives a map with the keys k0 up to one less than the count, whose values are the prefix and
    // the index: k3 of prefix a holds a3. A wrong map or a wrong key therefore shows in the output
    // by itself.
    const auto record = [](const char *prefix, int keys) {
        QVariantMap map;
        for (int i = 0; i < keys; ++i)
            map.insert(QStringLiteral("k%1").arg(i), QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i));
        return map;
    };
    // The object stays a JSON value inside the variant and is not turned into a QVariantMap here,
    // so it has to be converted when the template reads a key from it.
    const auto json = [](const char *prefix) {
        QJsonObject object;
        for (int i = 0; i < 12; ++i)
            object.insert(QStringLiteral("k%1").arg(i), QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i));
        return QVariant::fromValue(QJsonValue(object));
    };
    // Both named maps share their key names and differ in their values alone. In "list" the middle
    // map has 20 keys and its neighbours 12, so k15 exists in that one only.
    const QVariantHash maps{{QStringLiteral("a"), record("a", 12)},
                            {QStringLiteral("b"), record("b", 12)},
                            {QStringLiteral("list"), QVariantList{record("a", 12), record("b", 20), record("a", 12)}},
                            {QStringLiteral("objects"), QVariantList{json("x"), json("y"), json("z")}}};
    row("two maps, one name", "{{ a.k3 }}{{ b.k3 }}{{ a.k3 }}{{ a.k11 }}{{ b.k11 }}", maps, "a3b3a3a11b11");
    // The same expression is read three times while its name stands for another map in the middle.
    // A result remembered by name, and not by map, would print a3 there.
    row("a name rebound to another map",
        "{{ a.k3 }}{% with a=b %}{{ a.k3 }}{% endwith %}{{ a.k3 }}", maps, "a3b3a3");
    // The keys end at k11, so k12 is missing and prints nothing. "count" is no key either but is
    // answered by the map itself with its 12 entries, after which an ordinary key must still be
    // found.
    row("missing keys and the map's attributes", "[{{ a.k12 }}][{{ b.missing }}]{{ a.count }}{{ a.k5 }}", maps,
        "[][]12a5");
    row("loop items", "{% for m in list %}{{ m.k3 }}{{ m.k11 }}[{{ m.k15 }}] {% endfor %}", maps,
        "a3a11[] b3b11[b15] a3a11[] ");
    // More maps than the lookups can tell apart by where they are kept: each one still gives its own values.
    QVariantList records;
    QString expectedRecords;
    for (int r = 0; r < 200; ++r) {
        QVariantMap map = record("r", 10);
        // Replaces the k3 that record() put in, so the map still has ten keys, and its own number
        // stands in it to tell it from the other 199.
        map.insert(QStringLiteral("k3"), r);
        records.append(map);
        // arg() replaces both places of the same number, so for r = 7 this adds 77r9: k3 read
        // twice, then k9, which is the same in all the maps.
        expectedRecords += QStringLiteral("%1%1r9").arg(r);
    }
    // Streams its columns directly because the expected text was built up as a QString in the loop
    // above. The order is that of addRenderColumns().
    QTest::newRow("many maps") << u8("{% for m in records %}{{ m.k3 }}{{ m.k3 }}{{ m.k9 }}{% endfor %}")
                               << QVariantHash{{QStringLiteral("records"), records}} << expectedRecords << true;
    // After the loop the second object is read once more by its index. It must give y3, and not
    // the value of the object converted last.
    row("loop items made anew", "{% for o in objects %}{{ o.k3 }}{{ o.k10 }} {% endfor %}{{ objects.1.k3 }}", maps,
        "x3x10 y3y10 z3z10 y3");
}

void TestDefaultTags::largeMaps()
{
    checkRender();
}

// A map that a lookup makes (a property's getter here) goes with the lookup, also while the render goes on.
void TestDefaultTags::madeMapsLetGo()
{
    // The context below keeps a bare pointer to this object. It is declared first and so is
    // destroyed after the context and the template.
    MapMaker maker;
    const Template t = m_engine.newTemplate(
        QStringLiteral("{% for i in items %}{{ o.big.k3 }}{% endfor %}"), QStringLiteral("t"));
    QVariantList items;
    for (int i = 0; i < 30; ++i)
        items.append(i);
    // The cast makes the variant hold a plain QObject pointer, so the template reaches the map
    // through the declared property and not through the C++ type.
    Context c({{QStringLiteral("o"), QVariant::fromValue(static_cast<QObject *>(&maker))},
               {QStringLiteral("items"), items}});
    QCOMPARE(t->render(&c), QString(30, QLatin1Char('3')));
    // The getter counts the marks alive right after it made its own. Thirty reads with 1 as the
    // highest count mean that the map of one iteration was gone before the next was made; a single
    // one held back would have given 2.
    QCOMPARE(maker.mostAlive, 1);
    // The context and the template are both still alive here, so this also shows that neither of
    // them keeps the last map.
    QCOMPARE(LiveMark::live, 0);
}

// Tags that remember something from one render of a node to the next, within one render.
void TestDefaultTags::stateful_data()
{
    addRenderColumns();
    const QVariantHash s = sample();
    row("cycle", "{% for x in list %}{% cycle 'odd' 'even' %} {% endfor %}", s, "odd even odd ");
    row("cycle variables escaped", "{% for x in list %}{% cycle name 'b' %}{% endfor %}", s,
        "&lt;Bob &amp; Co&gt;b&lt;Bob &amp; Co&gt;");
    row("cycle variables unescaped", "{% for x in list %}{% cycle name 'b' %}{% endfor %}", s, "<Bob & Co>b<Bob & Co>",
        false);
    // With a name and without silent, the tag prints its value and binds it too, so each value
    // appears twice, once from the tag and once from the variable.
    row("cycle as name", "{% for x in list %}{% cycle 'a' 'b' as c %}{{ c }}{% endfor %}", s, "aabbaa");
    row("cycle silent", "{% for x in list %}{% cycle 'a' 'b' as c silent %}{{ c }}{% endfor %}", s, "aba");
    // The first tag takes a without printing it. The references in the loop advance the same
    // position, so they go on with b, c and then a again, and they do print although the named
    // cycle is silent.
    row("named cycle reference",
        "{% cycle 'a' 'b' 'c' as c silent %}{% for x in list %}{% cycle c %}{% endfor %}", s, "bca");
    // Every tag has its own position. The first alternates 1, 2, 1 while the second reaches 3 on
    // the third item, which would not happen with a shared counter.
    row("two cycles apart", "{% for x in list %}{% cycle 1 2 %}{% cycle 1 2 3 %} {% endfor %}", s, "11 22 13 ");
    // The body is compared with its last output, not with everything seen before: 1, 1, 2, 2, 2,
    // 3, 1 gives 1231, with the final 1 printed again.
    row("ifchanged body", "{% for x in dupes %}{% ifchanged %}{{ x }}{% endifchanged %}{% endfor %}", s, "1231");
    row("ifchanged operand", "{% for p in people %}{% ifchanged p.group %}[{{ p.group }}]{% endifchanged %}"
        "{{ p.name }} {% endfor %}", s, "[staff]Ann Ben [guest]Cid [staff]Dee ");
    // The else branch stands for each item that equals the one before it: 1 and a dot, 2 and two
    // dots, then 3 and 1.
    row("ifchanged else", "{% for x in dupes %}{% ifchanged x %}{{ x }}{% else %}.{% endifchanged %}{% endfor %}", s,
        "1.2..31");
    row("ifchanged forloop", "{% for i in 'abc'|make_list %}{% ifchanged forloop %}{{ i }}{% endifchanged %}{% endfor %}",
        s, "abc");
    row("ifchanged restarts with inner loop",
        "{% for row in grid %}{% for x in list %}{% ifchanged %}{{ x }}{% endifchanged %}{% endfor %}|{% endfor %}", s,
        "123|123|");
    // Its memory belongs to the run of the innermost loop, even when it did not render in that run's first
    // iterations, or sits in a nested block.
    row("ifchanged not rendered at the first iteration",
        "{% for row in grid %}{% for x in row %}{% if not forloop.first %}{% ifchanged x %}{{ x }}{% endifchanged %}"
        "{% endif %}{% endfor %}|{% endfor %}",
        {{QStringLiteral("grid"), QVariantList{QVariantList{1, 2}, QVariantList{1, 2}}}}, "2|2|");
    // In the first run 1 is skipped, the first 2 is printed and the second 2 is unchanged. The
    // second run prints its 2 again, although the last value seen was 2 as well, because the
    // memory starts afresh.
    row("ifchanged body not rendered at the first iteration",
        "{% for row in grid %}{% for x in row %}{% if x > 1 %}{% ifchanged %}[{{ x }}]{% endifchanged %}{% endif %}"
        "{% endfor %}{% endfor %}",
        {{QStringLiteral("grid"), QVariantList{QVariantList{1, 2, 2}, QVariantList{1, 2}}}}, "[2][2]");
    // The first values of the rows are 1, 1 and 4, so the second row prints nothing. The inner
    // loops that run between two comparisons must not clear what the outer loop's tag remembers.
    row("ifchanged in an outer loop keeps its memory across inner runs",
        "{% for row in grid %}{% ifchanged row.0 %}<{{ row.0 }}>{% endifchanged %}{% for x in row %}{% endfor %}"
        "{% endfor %}",
        {{QStringLiteral("grid"), QVariantList{QVariantList{1, 2}, QVariantList{1, 3}, QVariantList{4}}}}, "<1><4>");
    // A range counts as a loop of its own for this memory. Within one run i = 1 prints 7 and i = 2
    // repeats it silently; the next run prints 7 again.
    row("ifchanged in range starts afresh per run",
        "{% for row in grid %}{% range 3 as i %}{% if i > 0 %}{% ifchanged %}{{ row.0 }}{% endifchanged %}{% endif %}"
        "{% endrange %}|{% endfor %}",
        {{QStringLiteral("grid"), QVariantList{QVariantList{7}, QVariantList{7}}}}, "7|7|");
    row("resetcycle", "{% for row in grid %}{% for x in row %}{% cycle 'a' 'b' 'c' %}{% endfor %}{% resetcycle %}|"
        "{% endfor %}", s, "ab|ab|");
    // The counterpart of the row above: without the reset the second row of the grid goes on with
    // c and then wraps round to a.
    row("without resetcycle", "{% for row in grid %}{% for x in row %}{% cycle 'a' 'b' 'c' %}{% endfor %}|{% endfor %}",
        s, "ab|ca|");
    // The last cycle is meant by its place in the template, and that is the one in the inner loop.
    // It starts again at 1 for each grid row, while the outer cycle moves on from x to y.
    row("resetcycle resets the last cycle before it",
        "{% for row in grid %}{% cycle 'x' 'y' %}{% for c in row %}{% cycle 1 2 3 %}{% endfor %}{% resetcycle %} "
        "{% endfor %}", s, "x12 y12 ");
    // With a name the reset reaches the outer cycle although another one stands nearer. The outer
    // tag gives x both times, while the inner one is left to go on from 1 2 to 3 1.
    row("resetcycle by name",
        "{% for row in grid %}{% cycle 'x' 'y' 'z' as outer %}{% for c in row %}{% cycle 1 2 3 %}{% endfor %}"
        "{% resetcycle outer %} {% endfor %}", s, "x12 x31 ");
    // The cycle just before the reset is a reference, which has no position of its own, so the
    // named cycle goes back to its start: a, b, reset, a, b.
    row("resetcycle of a reference resets the named cycle",
        "{% cycle 'a' 'b' 'c' as r %}{% cycle r %}{% resetcycle %}{% cycle r %}{% cycle r %}", s, "abab");
    // The first tag takes a in silence and the reference prints b. The reset moves the position
    // and leaves the variable alone, so it still prints b, and the next reference starts again
    // with a.
    row("resetcycle then silent cycle", "{% cycle 'a' 'b' as r silent %}{% cycle r %}{% resetcycle r %}{{ r }}"
        "{% cycle r %}", s, "bba");
}

void TestDefaultTags::stateful()
{
    checkRender();
}

void TestDefaultTags::output_data()
{
    addRenderColumns();
    const QVariantHash s = sample();
    row("firstof", "{% firstof no zero empty one five %}", s, "1");
    // A quoted literal is written by the template author and goes out as it stands even with
    // escaping on, whereas the variable in the next row is escaped.
    row("firstof literal fallback unescaped", "{% firstof nothing \"<none>\" %}", s, "<none>");
    row("firstof variable escaped", "{% firstof nothing name %}", s, "&lt;Bob &amp; Co&gt;");
    row("firstof variable unescaped", "{% firstof nothing name %}", s, "<Bob & Co>", false);
    row("firstof all false", "[{% firstof no zero nothing %}]", s, "[]");
    row("firstof as", "{% firstof nothing five as f %}[{{ f }}]", s, "[5]");
    row("filter", "{% filter upper %}ab{{ word }}{% endfilter %}", s, "ABABC");
    // The body is rendered first and the filters then work on the whole text: AB and abc become
    // ababc in lower case, and cutting every b leaves aac.
    row("filter chain with argument", "{% filter lower|cut:\"b\" %}AB{{ word }}{% endfilter %}", s, "aac");
    // The body comes out of its own rendering already escaped. Escaping the filtered result again
    // would turn &lt; into &amp;lt;.
    row("filter keeps escaped body", "{% filter lower %}{{ name }}{% endfilter %}", s, "&lt;bob &amp; co&gt;");
    row("filter force_escape", "{% filter force_escape %}<i>{% endfilter %}", s, "&lt;i&gt;");
    // The body is literal markup and stays markup, now in upper case. The variable argument is
    // escaped on its own, and since it is added after upper it keeps its case.
    row("filter escapes variable arguments", "{% filter upper|add:name %}<b>{% endfilter %}", s,
        "<B>&lt;Bob &amp; Co&gt;");
    row("filter variable arguments unescaped", "{% filter add:name %}<b>{% endfilter %}", s, "<b><Bob & Co>", false);
    // The bar inside the quotes is an argument and must not split the filter chain. The body a|b
    // loses its bar and then gets the escaped name appended.
    row("filter argument after a quoted bar", "{% filter cut:\"|\"|add:name %}a|b{% endfilter %}", s,
        "ab&lt;Bob &amp; Co&gt;");
    row("spaceless", "{% spaceless %}<p>\n  <a> x </a>\t</p> <b>{% endspaceless %}", s, "<p><a> x </a></p><b>");
    row("spaceless keeps inner spaces, strips the ends", "{% spaceless %}\n a  b \t\r\n{% endspaceless %}|", s,
        "a  b|");
    // The empty variable prints nothing, so the space after it becomes the start of the text and
    // goes too. Trimming the source before rendering could not have found it.
    row("spaceless strips ends after rendering", "{% spaceless %}{{ empty }} <p> {{ word }} </p>\n{% endspaceless %}|",
        s, "<p> abc </p>|");
    // Tab-like and form-feed characters between > and < are dropped, but the space between two >
    // signs stays, and so do the no-break space and the em space, which are not ASCII white space.
    row("spaceless gap edges", "{% spaceless %}>> \v\f\r<x> >  <><>\xc2\xa0<>\u2003<a> {% endspaceless %}", s,
        ">><x> ><><>\xc2\xa0<>\u2003<a>");
    row("spaceless keeps no-break spaces at the ends", "{% spaceless %}\xc2\xa0<a>\xc2\xa0 {% endspaceless %}|", s,
        "\xc2\xa0<a>\xc2\xa0|");
    row("autoescape off", "{% autoescape off %}{{ name }}{% endautoescape %}|{{ name }}", s,
        "<Bob & Co>|&lt;Bob &amp; Co&gt;");
    // Run with escaping off in the context, so the tag has to switch it on for its body and put
    // the outer setting back for the variable after it.
    row("autoescape on", "{% autoescape on %}{{ name }}{% endautoescape %}|{{ name }}", s,
        "&lt;Bob &amp; Co&gt;|<Bob & Co>", false);
    row("autoescape nested", "{% autoescape off %}{% autoescape on %}{{ name }}{% endautoescape %}{{ name }}"
        "{% endautoescape %}", s, "&lt;Bob &amp; Co&gt;<Bob & Co>");
    // The body holds an if tag without a condition, which is a syntax error anywhere else. It
    // passes here because the body is skipped and not parsed.
    row("comment", "a{% comment %}{{ name }}{% if %}{% endcomment %}b", s, "ab");
    row("comment with note", "a{% comment \"why\" %}x{% endcomment %}b", s, "ab");
    row("templatetag",
        "{% templatetag openblock %} {% templatetag closeblock %} {% templatetag openvariable %} "
        "{% templatetag closevariable %} {% templatetag openbrace %} {% templatetag closebrace %} "
        "{% templatetag opencomment %} {% templatetag closecomment %}",
        s, "{% %} {{ }} { } {# #}");
    // 175 / 200 * 100 is 87.5, rounded to 88. In the row with strings, 5 / 10 * 3 is 1.5 and
    // rounds to 2.
    row("widthratio rounds", "{% widthratio 175 200 100 %}", s, "88");
    row("widthratio variables", "{% widthratio one five 100 %}", s, "20");
    row("widthratio strings", "{% widthratio numeric '10' 3 %}", s, "2");
    // A maximum of zero gives 0 and not a failed division, while text that is not a number, in the
    // next row, gives nothing at all.
    row("widthratio zero max", "{% widthratio 5 0 100 %}", s, "0");
    row("widthratio not a number", "[{% widthratio word 10 100 %}]", s, "[]");
    row("widthratio as", "{% widthratio 1 4 100 as w %}[{{ w }}]", s, "[25]");
    row("ifequal", "{% ifequal word 'abc' %}eq{% else %}ne{% endifequal %}", s, "eq");
    row("ifequal numbers", "{% ifequal five 5.0 %}eq{% endifequal %}", s, "eq");
    row("ifequal else", "{% ifequal one five %}eq{% else %}ne{% endifequal %}", s, "ne");
    row("ifnotequal", "{% ifnotequal one five %}ne{% else %}eq{% endifnotequal %}", s, "ne");
    row("ifnotequal equal", "{% ifnotequal numeric '5' %}ne{% else %}eq{% endifnotequal %}", s, "eq");
    row("load", "{% load quillet_i18ntags %}{% i18n \"Hi %1\" word %}", s, "Hi abc");
    row("lorem words", "{% lorem 5 w %}", s, "lorem ipsum dolor sit amet");
    row("lorem default", "{% lorem %}", s,
        "Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt ut labore et "
        "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex "
        "ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat "
        "nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit "
        "anim id est laborum.");
    // Each passage is wrapped in a paragraph element, with a blank line between them and none
    // after the last, which the bar at the end makes visible.
    row("lorem html paragraphs", "{% lorem 2 p %}|", s,
        "<p>Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt ut labore et "
        "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex "
        "ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat "
        "nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit "
        "anim id est laborum.</p>\n\n<p>Sed ut perspiciatis unde omnis iste natus error sit voluptatem accusantium "
        "doloremque laudantium, totam rem aperiam, eaque ipsa quae ab illo inventore veritatis et quasi architecto "
        "beatae vitae dicta sunt explicabo. Nemo enim ipsam voluptatem quia voluptas sit aspernatur aut odit aut "
        "fugit, sed quia consequuntur magni dolores eos qui ratione voluptatem sequi nesciunt.</p>|");
    row("lorem html paragraphs unescaped", "{% lorem 1 p %}", s,
        "<p>Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt ut labore et "
        "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex "
        "ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat "
        "nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit "
        "anim id est laborum.</p>", false);
    row("lorem zero", "[{% lorem 0 p %}]", s, "[]");
    row("lorem count from a variable", "{% lorem five w %}", s, "lorem ipsum dolor sit amet");
    row("lorem count not a number", "[{% lorem word w %}]", s, "[]");
    // The closing tag is recognised without spaces around its name too. After it the template is
    // parsed normally again, so the second variable is printed with its value.
    row("verbatim", "{% verbatim %}{{ name }}{% if %}{# c #}{%endverbatim%}|{{ name }}", s,
        "{{ name }}{% if %}{# c #}|&lt;Bob &amp; Co&gt;");
    row("verbatim unescaped", "{% verbatim %}<b>{{ name }}</b>{% endverbatim %}", s, "<b>{{ name }}</b>", false);
    row("verbatim keeps spacing", "{% verbatim %}{%  if  a %}\n{{x}} {{{ y }}}{% endverbatim %}", s,
        "{%  if  a %}\n{{x}} {{{ y }}}");
    // With a name on the opening tag, a plain closing tag no longer ends the block, which allows a
    // whole verbatim block to be shown as content.
    row("verbatim named", "{% verbatim v %}{% verbatim %}a{% endverbatim %}{% endverbatim v %}", s,
        "{% verbatim %}a{% endverbatim %}");
    // The closer with the other name is content. The right one has two spaces before the name, so
    // the words are compared and not the raw text of the tag.
    row("verbatim other name does not close", "{% verbatim a %}{% endverbatim b %}{% endverbatim  a %}", s,
        "{% endverbatim b %}");
    row("verbatim empty", "[{% verbatim %}{% endverbatim %}]", s, "[]");
    row("verbatim closer inside a tag is content", "{% verbatim %}{{ '{% endverbatim %}' }}{% endverbatim %}", s,
        "{{ '{% endverbatim %}' }}");
}

void TestDefaultTags::output()
{
    checkRender();
}

void TestDefaultTags::loops_data()
{
    addRenderColumns();
    QVariantList rows;
    for (int i = 0; i < 5; ++i)
        rows.append(QVariantHash{{QStringLiteral("n"), i}, {QStringLiteral("t"), QStringLiteral("<%1>").arg(i)}});
    const QVariantHash c{{QStringLiteral("rows"), rows}};
    // The item number n starts at 0, so the condition n > 2 holds for the fourth and fifth rows,
    // and only these have the star.
    row("table row",
        "{% for r in rows %}<tr class=\"{% cycle 'odd' 'even' %}\"><td>{{ forloop.counter }}</td><td>{{ r.t }}</td>"
        "{% if r.n > 2 %}*{% endif %}</tr>{% endfor %}",
        c,
        "<tr class=\"odd\"><td>1</td><td>&lt;0&gt;</td></tr><tr class=\"even\"><td>2</td><td>&lt;1&gt;</td></tr>"
        "<tr class=\"odd\"><td>3</td><td>&lt;2&gt;</td></tr><tr class=\"even\"><td>4</td><td>&lt;3&gt;</td>*</tr>"
        "<tr class=\"odd\"><td>5</td><td>&lt;4&gt;</td>*</tr>");
    // The forloop value is bound to another name through a scope and has to carry the current
    // state with it: at the last of five items it reports last and the counter 5.
    row("forloop kept by with",
        "{% for r in rows %}{% with f=forloop %}{% if f.last %}{{ f.counter }}{% endif %}{% endwith %}{% endfor %}", c,
        "5");
}

void TestDefaultTags::loops()
{
    checkRender();
}

// Values of the wrong kind render as nothing, never as a crash or an error.
void TestDefaultTags::oddValues_data()
{
    addRenderColumns();
    const QVariantHash s = sample();
    row("for over mapping value types", "{% for x in map.a %}x{% empty %}-{% endfor %}", s, "-");
    // An item that is not a list goes to the first name and leaves the other one empty.
    row("unpack non-list items", "{% for a, b in list %}[{{ a }}{{ b }}]{% endfor %}", s, "[1][2][3]");
    // Loop names may spread over several words, the commas standing anywhere between them.
    row("unpack names over words", "{% for a ,  b in list reversed %}[{{ a }}{{ b }}]{% endfor %}", s, "[3][2][1]");
    row("range of text", "[{% range word as i %}x{% endrange %}]", s, "[]");
    // A step that turns out to be 0 at render time gives no iterations, where a literal 0 is
    // refused by the parser, as the syntax errors show.
    row("range with variable step 0", "[{% range 0 5 zero as i %}x{% endrange %}]", s, "[]");
    // 3000000 in steps of 3 is exactly 1000000 iterations, which is still allowed; renderErrors()
    // has the case with one more.
    row("range at the iteration limit", "[{% range 0 3000000 3 as i %}{% endrange %}]", s, "[]");
    // 2^63 + 3 would wrap round to -2^63 + 3 as a signed number.
    row("range of an unsigned beyond the signed range", "[{% range big end as i %}{{ i }}{% endrange %}]",
        {{QStringLiteral("big"), QVariant(qulonglong(9223372036854775811ULL))},
         {QStringLiteral("end"), QVariant(qlonglong(-9223372036854775803LL))}},
        "[]");
    // The second value is the largest 32-bit signed integer and the end lies one above it, so the
    // loop has to count in a wider type to stop correctly.
    row("range past the int range", "{% range 2147483646 2147483648 as i %}{{ i }},{% endrange %}", s,
        "2147483646,2147483647,");
    // Dividing 1e300 by 1e-300 is beyond the range of a double. The result is not a finite number,
    // and nothing is printed for it.
    row("widthratio overflow", "[{% widthratio 1e300 1e-300 1e300 %}]", s, "[]");
    // The missing value prints nothing but still takes its turn, so b comes second and not first.
    row("cycle with missing value", "{% for x in list %}[{% cycle nothing 'b' %}]{% endfor %}", s, "[][b][]");
    // The first pass counts as a change even though the value is missing; the two after it compare
    // equal and print nothing.
    row("ifchanged on missing", "{% for x in list %}{% ifchanged nothing %}x{% endifchanged %}{% endfor %}", s, "x");
    row("regroup of a number", "{% regroup five by a as g %}{{ g|length }}", s, "0");
    row("in with number container", "{% if 1 in five %}T{% else %}F{% endif %}", s, "F");
    row("with missing value", "{% with a=nothing %}[{{ a }}]{% endwith %}", s, "[]");
}

void TestDefaultTags::oddValues()
{
    checkRender();
}

void TestDefaultTags::now()
{
    const Template t = m_engine.newTemplate(QStringLiteral("{% now \"yyyy\" %}|{% now 'MM<dd' as d %}{{ d }}"),
                                            QStringLiteral("t"));
    Context c;
    // The date is taken before and after the render, and either may match, so the test also holds
    // when midnight or the turn of the year falls in between.
    const QDate before = QDate::currentDate();
    const QString out = t->render(&c);
    const QDate after = QDate::currentDate();
    // The format's < comes out as &lt; because the second date goes through a variable in a
    // context with escaping on. The expected format spells the entity out, and QDate copies those
    // characters unchanged.
    QVERIFY(out == before.toString(QStringLiteral("yyyy|MM&lt;dd"))
            || out == after.toString(QStringLiteral("yyyy|MM&lt;dd")));
}

// Long and random text: the shape of the output, which the fixed rows cannot show.
void TestDefaultTags::lorem()
{
    // Returns the error text in place of the output when something failed, so the checks below
    // fail with the reason in their values.
    const auto render = [this](const char *text) {
        const Template t = m_engine.newTemplate(u8(text), QStringLiteral("t"));
        Context c;
        const QString out = t->render(&c);
        return t->error() == NoError ? out : t->errorString();
    };
    // The fixed words run on through the passages and start again after the last.
    const QStringList words = render("{% lorem 169 w %}").split(QLatin1Char(' '));
    QCOMPARE(words.size(), 169);
    // Of the 169 words the last five are looked at. The 166th is the last of the final passage,
    // and the 167th is lorem again.
    QCOMPARE(words.mid(164).join(QLatin1Char(' ')), QStringLiteral("dolorum fuga lorem ipsum dolor"));
    const QStringList paragraphs = render("{% lorem 4 b %}").split(QStringLiteral("\n\n"));
    QCOMPARE(paragraphs.size(), 4);
    QVERIFY(paragraphs.at(0).startsWith(QStringLiteral("Lorem ipsum dolor sit amet, ")));
    // There are three passages, so the fourth paragraph is the first one over again.
    QCOMPARE(paragraphs.at(3), paragraphs.at(0));

    // Random words come from the same vocabulary, up to the limit.
    const QSet<QString> vocabulary(words.cbegin(), words.cend());
    // 10000 is the highest count the tag accepts; syntaxErrors_data() has 10001 refused.
    const QStringList random = render("{% lorem 10000 w random %}").split(QLatin1Char(' '));
    QCOMPARE(random.size(), 10000);
    for (const QString &word : random)
        QVERIFY2(vocabulary.contains(word), qPrintable(word));
    const QStringList randomParagraphs = render("{% lorem 3 p random %}").split(QStringLiteral("\n\n"));
    QCOMPARE(randomParagraphs.size(), 3);
    for (const QString &paragraph : randomParagraphs) {
        QVERIFY(paragraph.startsWith(QStringLiteral("<p>")) && paragraph.endsWith(QStringLiteral(".</p>")));
        // The positions 0 to 2 hold the opening tag, so position 3 is the first letter of the
        // sentence.
        QVERIFY(paragraph.at(3).isUpper());
    }
    // Two tags rendered one after the other must differ; a fixed seed for every render would make
    // them equal. An error would be caught here too, since both calls would then return the same
    // message.
    QVERIFY(render("{% lorem 50 w random %}") != render("{% lorem 50 w random %}"));
}

// Every node ends up under the template or under the tag whose body holds it, whether its factory made it under
// the parser or without a parent: the tree, by class names, shows a node left elsewhere or lost.
void TestDefaultTags::nodeParents()
{
    const Template t = m_engine.newTemplate(
        QStringLiteral("{% if a %}x{% for i in l %}{% with y=i %}{% spaceless %}{{ y }}{% endspaceless %}{% endwith %}"
                       "{% empty %}{% endfor %}{% elif b %}{% block n %}{% filter upper %}{% autoescape off %}"
                       "{% ifequal a 1 %}{% ifchanged %}{% range 3 as k %}{% endrange %}{% endifchanged %}"
                       "{% else %}{% cycle 'p' 'q' %}{% endifequal %}{% endautoescape %}{% endfilter %}{% endblock %}"
                       "{% endif %}"),
        QStringLiteral("t"));
    QCOMPARE(t->error(), NoError);
    // Held in a std::function because it calls itself for the children, which a plain lambda has
    // no name to do. Children of other types are left out, and the order is that in which Qt lists
    // them.
    const std::function<QString(const QObject *)> shape = [&shape](const QObject *object) {
        QStringList children;
        for (const QObject *child : object->children()) {
            if (qobject_cast<const Node *>(child))
                children.append(shape(child));
        }
        const QString name = QString::fromLatin1(object->metaObject()->className()).remove(QStringLiteral("Quillet::"));
        return children.isEmpty() ? name : name + u'(' + children.join(u' ') + u')';
    };
    // Text nodes appear even where no text stands between two tags, for instance before the
    // opening if and as the sole child of the empty range. The nodes of all branches of a tag are
    // direct children of it, with no level for else, elif or empty.
    QCOMPARE(shape(t.data()),
             QStringLiteral("TemplateImpl(TextNode IfNode(TextNode ForNode(TextNode WithNode(TextNode SpacelessNode("
                            "TextNode VariableNode TextNode) TextNode) TextNode TextNode) TextNode TextNode BlockNode("
                            "TextNode FilterNode(TextNode AutoescapeNode(TextNode IfEqualNode(TextNode IfChangedNode("
                            "TextNode RangeNode(TextNode) TextNode) TextNode TextNode CycleNode TextNode) TextNode) "
                            "TextNode) TextNode) TextNode) TextNode)"));
}

void TestDefaultTags::debug()
{
    // The dump is made in the last pass of the loop and inside with, so three scopes are open at
    // that moment and the forloop values are those of the second of two items.
    const Template t = m_engine.newTemplate(
        QStringLiteral("{% for x in list %}{% if forloop.last %}{% with b='<b>' %}{% debug %}{% endwith %}{% endif %}"
                       "{% endfor %}"),
        QStringLiteral("t"));
    Context c(QVariantHash{{QStringLiteral("list"), QVariantList{1, 2}},
                           {QStringLiteral("h"), QVariantHash{{QStringLiteral("k"), QVariantList{QStringLiteral("v"), 1.5,
                                                                                                 QVariantHash{}}}}}});
    // Escaping is off, and the expected output still has &lt; and &#39; in it: the debug tag
    // escapes its dump regardless of the setting.
    c.setAutoEscape(false);
    // The innermost scope comes first, then the loop's, then the context's own values, with the
    // names of a scope in alphabetical order. A string is shown bare at the top level and as
    // u'...' inside a list.
    QCOMPARE(t->render(&c),
             QStringLiteral("b = &lt;b&gt;\n"
                            "forloop = {counter: 2, counter0: 1, first: false, last: true, revcounter: 1, "
                            "revcounter0: 0}\n"
                            "x = 2\n"
                            "h = {k: [u&#39;v&#39;, 1.5, {}]}\n"
                            "list = [1, 2]\n"));
}

// A loop after nested ones shows the keys of its own forloop only, whatever loops ran before it.
void TestDefaultTags::debugAfterNestedLoops()
{
    const Template t = m_engine.newTemplate(
        QStringLiteral("{% for a in list %}{% for b in list %}{% endfor %}{% endfor %}"
                       "{% for x in list %}{% if forloop.last %}{% debug %}{% endif %}{% endfor %}"),
        QStringLiteral("t"));
    // The inner loops have a parentloop entry while they run. The dump comes from a loop without a
    // parent, so its forloop must list the six plain keys and nothing more.
    Context c(QVariantHash{{QStringLiteral("list"), QVariantList{1, 2}}});
    QCOMPARE(t->render(&c),
             QStringLiteral("forloop = {counter: 2, counter0: 1, first: false, last: true, revcounter: 1, "
                            "revcounter0: 0}\n"
                            "x = 2\n"
                            "list = [1, 2]\n"));
}

void TestDefaultTags::mediaFinder()
{
    // Uses an engine of its own, so that the media loader added here does not reach the tests that
    // share m_engine.
    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    engine.addTemplateLoader(QSharedPointer<MediaLoader>::create());
    const Template t = engine.newTemplate(
        QStringLiteral("[{% media_finder \"css/site.css\" %}][{% media_finder \"missing.png\" %}]"), QStringLiteral("t"));
    QCOMPARE(t->error(), NoError);

    Context c;
    // With the default setting the two parts from the loader are joined into a file URL. The
    // unknown file prints nothing and is no error.
    QCOMPARE(t->render(&c), QStringLiteral("[file:///srv/media/css/site.css][]"));
    const QList<std::pair<QString, QString>> media{{QStringLiteral("/srv/media/"), QStringLiteral("css/site.css")}};
    QCOMPARE(c.externalMedia(), media);

    // The kind of URL is a setting of the context, so the same parsed template gives another
    // result on its next render.
    c.setUrlType(Context::RelativeUrls);
    QCOMPARE(t->render(&c), QStringLiteral("[css/site.css][]"));
    c.setRelativeMediaPath(QStringLiteral("static"));
    QCOMPARE(t->render(&c), QStringLiteral("[static/css/site.css][]"));
    // Three renders have found the same file by now, and it is still recorded once, without the
    // missing one.
    QCOMPARE(c.externalMedia(), media);
}

// Positions of cycle and ifchanged belong to one render: rendering again starts over.
void TestDefaultTags::stateDoesNotOutliveRender()
{
    const Template t = m_engine.newTemplate(
        QStringLiteral("{% cycle 'a' 'b' %}{% for x in list %}{% ifchanged %}{{ x }}{% endifchanged %}{% endfor %}"),
        QStringLiteral("t"));
    Context c(QVariantHash{{QStringLiteral("list"), QVariantList{1, 1}}});
    // The cycle gives its first value, and the second 1 in the list is unchanged, so it is
    // dropped. A cycle position kept for the next render would start that one with b, and a kept
    // ifchanged value would suppress the 1.
    QCOMPARE(t->render(&c), QStringLiteral("a1"));
    QCOMPARE(t->render(&c), QStringLiteral("a1"));
    Context other(QVariantHash{{QStringLiteral("list"), QVariantList{1, 1}}});
    QCOMPARE(t->render(&other), QStringLiteral("a1"));
}

// A render that fails inside loops and scopes leaves the context's stack and auto-escaping as they were.
void TestDefaultTags::failedRenderRestoresContext()
{
    const Template t = m_engine.newTemplate(
        QStringLiteral("{% autoescape off %}{% with a=1 %}{% for x in list %}{% range 2 as i %}{{ x }}"
                       "{% include \"missing\" %}{% endrange %}{% endfor %}{% endwith %}{% endautoescape %}"),
        QStringLiteral("t"));
    QCOMPARE(t->error(), NoError);
    const QVariantHash values{{QStringLiteral("list"), QVariantList{1, 2}}};
    Context c(values);
    // The first pass prints 1 and then meets the include, for which the engine has no loader.
    // Rendering stops there: neither the second pass of the range nor the second item adds
    // anything.
    QCOMPARE(t->render(&c), QStringLiteral("1"));
    QCOMPARE(t->error(), TagSyntaxError);
    // A scope left open by with, for or range would show in these two lines, either as other
    // contents at level 0 or as something at level 1.
    QCOMPARE(c.stackHash(0), values);
    QVERIFY(c.stackHash(1).isEmpty());
    // The failure happens inside autoescape off, so the setting can be true here only if the tag
    // put it back on the way out.
    QVERIFY(c.autoEscape());
}

void TestDefaultTags::renderErrors_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");

    // The second text is the output made before the error, which rendering still returns. The
    // messages have no line and template name at the end, unlike those of syntax errors.
    const auto error = [](const char *name, const char *text, const char *output, const char *message) {
        QTest::newRow(name) << u8(text) << u8(output) << u8(message);
    };
    error("range above the limit", "[{% range 1000001 as i %}x{% endrange %}]", "[",
          "'range' tag would loop 1000001 times, more than the limit of 1000000");
    // From 0 down to -3000000 in steps of 2 makes 1500000 passes. The limit applies to the number
    // of passes, not to the size of the bounds.
    error("range above the limit counting down", "[{% range 0 -3000000 -2 as i %}x{% endrange %}]", "[",
          "'range' tag would loop 1500000 times, more than the limit of 1000000");
    error("lorem count from a variable above the limit", "[{% lorem big w %}]", "[",
          "'lorem' tag count 30000000 is more than the limit of 10000");
    // The bound is known only when the tag is rendered, so the first item is already printed. The
    // error ends the outer loop as well, and 2 does not appear.
    error("range bound from a variable", "{% for x in list %}{{ x }}{% range big as i %}ab{% endrange %}{% endfor %}", "1",
          "'range' tag would loop 30000000 times, more than the limit of 1000000");
}

void TestDefaultTags::renderErrors()
{
    QFETCH(QString, templateText);
    QFETCH(QString, output);
    QFETCH(QString, message);

    const Template t = m_engine.newTemplate(templateText, QStringLiteral("t"));
    // The template has to parse without an error; otherwise the same error code afterwards would
    // not prove that it came from rendering.
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
    Context c(QVariantHash{{QStringLiteral("list"), QVariantList{1, 2}}, {QStringLiteral("big"), 30000000}});
    QCOMPARE(t->render(&c), output);
    QCOMPARE(t->error(), TagSyntaxError);
    QCOMPARE(t->errorString(), message);
}

void TestDefaultTags::syntaxErrors_data()
{
    QTest::addColumn<QString>("templateText");
    // The error code travels as an int, so the enumeration need not be known to Qt's meta-type
    // system. The lambda below and the final comparison convert it in the same way.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const auto error = [](const char *name, const char *text, Error code, const char *message) {
        QTest::newRow(name) << u8(text) << int(code) << u8(message);
    };
    // The expected messages end with the text of the tag, its line counted from 0 and the template
    // name "t", which syntaxErrors() gives to every template.
    error("if without condition", "{% if %}{% endif %}", TagSyntaxError,
          "'if' statements should use the form 'if expression': if, line 0, t");
    error("if operator at end", "{% if a and %}{% endif %}", TagSyntaxError,
          "'if' tag expression ends after 'and' where a value was expected: if a and, line 0, t");
    error("if two operands", "{% if a b %}{% endif %}", TagSyntaxError,
          "'if' tag has an unexpected 'b': if a b, line 0, t");
    error("if operator first", "{% if == a %}{% endif %}", TagSyntaxError,
          "'if' tag expected a value, not '==': if == a, line 0, t");
    error("if comparison without right side", "{% if a < %}{% endif %}", TagSyntaxError,
          "'if' tag expression ends after '<' where a value was expected: if a <, line 0, t");
    error("elif without condition", "{% if a %}{% elif %}{% endif %}", TagSyntaxError,
          "'elif' statements should use the form 'elif expression': elif, line 0, t");
    // After else the parser accepts endif alone, so the message names that one closer; an elif
    // before the else would have been fine.
    error("elif after else", "{% if a %}{% else %}{% elif b %}{% endif %}", InvalidBlockTagError,
          "Invalid block tag on line 0: 'elif', expected 'endif', line 0, t");
    error("else with argument", "{% if a %}{% else b %}{% endif %}", TagSyntaxError,
          "'else' tag takes no arguments: else b, line 0, t");
    error("endif after else with argument", "{% if a %}{% else %}{% endif x %}", TagSyntaxError,
          "'endif' tag takes no arguments: endif x, line 0, t");
    error("if unclosed", "{% if a %}x", UnclosedBlockTagError,
          "Unclosed tag in template t. Expected one of: (elif else endif), line 0, t");
    error("if unknown filter", "{% if a|nosuch %}{% endif %}", UnknownFilterError, "Unknown filter: nosuch, line 0, t");
    error("for without in", "{% for x y %}{% endfor %}", TagSyntaxError,
          "'for' statements should use the form 'for x in y': for x y, line 0, t");
    error("for without sequence", "{% for x in %}{% endfor %}", TagSyntaxError,
          "'for' statements should use the form 'for x in y': for x in, line 0, t");
    error("for bad variable", "{% for x.y in list %}{% endfor %}", TagSyntaxError,
          "'for' tag has an invalid loop variable 'x.y': for x.y in list, line 0, t");
    error("for empty variable", "{% for x, in list %}{% endfor %}", TagSyntaxError,
          "'for' tag has an invalid loop variable '': for x, in list, line 0, t");
    // The run of three spaces is reduced to one in the quoted name, while the text of the tag at
    // the end keeps it as it was written.
    error("for names without a comma", "{% for x   y in list %}{% endfor %}", TagSyntaxError,
          "'for' tag has an invalid loop variable 'x y': for x   y in list, line 0, t");
    error("endfor with argument", "{% for x in list %}{% endfor x %}", TagSyntaxError,
          "'endfor' tag takes no arguments: endfor x, line 0, t");
    error("empty with argument", "{% for x in list %}{% empty x %}{% endfor %}", TagSyntaxError,
          "'empty' tag takes no arguments: empty x, line 0, t");
    error("empty twice", "{% for x in list %}{% empty %}{% empty %}{% endfor %}", InvalidBlockTagError,
          "Invalid block tag on line 0: 'empty', expected 'endfor', line 0, t");
    error("for unclosed", "{% for x in list %}{% empty %}", UnclosedBlockTagError,
          "Unclosed tag in template t. Expected one of: (endfor), line 0, t");
    error("ifequal one operand", "{% ifequal a %}{% endifequal %}", TagSyntaxError,
          "'ifequal' statements should use the form 'ifequal a b': ifequal a, line 0, t");
    error("ifnotequal three operands", "{% ifnotequal a b c %}{% endifnotequal %}", TagSyntaxError,
          "'ifnotequal' statements should use the form 'ifnotequal a b': ifnotequal a b c, line 0, t");
    error("endifnotequal with argument", "{% ifnotequal a b %}{% endifnotequal x %}", TagSyntaxError,
          "'endifnotequal' tag takes no arguments: endifnotequal x, line 0, t");
    error("ifchanged else with argument", "{% ifchanged %}{% else x %}{% endifchanged %}", TagSyntaxError,
          "'else' tag takes no arguments: else x, line 0, t");
    error("endwith with argument", "{% with a=1 %}{% endwith a %}", TagSyntaxError,
          "'endwith' tag takes no arguments: endwith a, line 0, t");
    error("with nothing", "{% with %}{% endwith %}", TagSyntaxError,
          "'with' statements should use the form 'with name=value [name=value ...]': with, line 0, t");
    error("with missing value", "{% with a= %}{% endwith %}", TagSyntaxError,
          "'with' statements should use the form 'with name=value [name=value ...]': with a=, line 0, t");
    error("with bad name", "{% with a.b=1 %}{% endwith %}", TagSyntaxError,
          "'with' statements should use the form 'with name=value [name=value ...]': with a.b=1, line 0, t");
    error("cycle nothing", "{% cycle %}", TagSyntaxError,
          "'cycle' statements should use the form 'cycle value [value ...] [as name [silent]]': cycle, line 0, t");
    // A single unquoted word is taken as a reference to a named cycle and not as a value to print,
    // so it fails when no such cycle stands before it.
    error("cycle unknown name", "{% cycle rows %}", TagSyntaxError,
          "'cycle' tag found no cycle named 'rows' before it: cycle rows, line 0, t");
    error("cycle as without values", "{% cycle as x %}", TagSyntaxError,
          "'cycle' statements should use the form 'cycle value [value ...] [as name [silent]]': cycle as x, line 0, t");
    error("cycle word after as name", "{% cycle 'a' 'b' as c foo %}", TagSyntaxError,
          "'cycle' tag has an unexpected 'foo' after 'as c': cycle 'a' 'b' as c foo, line 0, t");
    error("cycle word after silent", "{% cycle 'a' 'b' as c silent x %}", TagSyntaxError,
          "'cycle' tag has an unexpected 'x' after 'as c': cycle 'a' 'b' as c silent x, line 0, t");
    error("cycle silent twice", "{% cycle 'a' as c silent silent %}", TagSyntaxError,
          "'cycle' tag has an unexpected 'silent' after 'as c': cycle 'a' as c silent silent, line 0, t");
    error("cycle as twice", "{% cycle 'a' as b as c %}", TagSyntaxError,
          "'cycle' tag has an unexpected 'as' after 'as b': cycle 'a' as b as c, line 0, t");
    error("cycle as without name", "{% cycle 'a' 'b' as %}", TagSyntaxError,
          "'cycle' statements should use the form 'cycle value [value ...] [as name [silent]]': cycle 'a' 'b' as, "
          "line 0, t");
    error("cycle bad name", "{% cycle 'a' as 'b' silent %}", TagSyntaxError,
          "'cycle' statements should use the form 'cycle value [value ...] [as name [silent]]': cycle 'a' as 'b' "
          "silent, line 0, t");
    // The cycle stands after the reset. The search covers what has been parsed so far, so it is
    // not found.
    error("resetcycle without a cycle", "{% resetcycle %}{% cycle 'a' %}", TagSyntaxError,
          "'resetcycle' tag found no cycle before it: resetcycle, line 0, t");
    error("resetcycle unknown name", "{% cycle 'a' as x %}{% resetcycle y %}", TagSyntaxError,
          "'resetcycle' tag found no cycle named 'y' before it: resetcycle y, line 0, t");
    error("resetcycle two names", "{% cycle 'a' as x %}{% resetcycle x x %}", TagSyntaxError,
          "'resetcycle' statements should use the form 'resetcycle [name]': resetcycle x x, line 0, t");
    // A literal count is checked while parsing. The same limit for a count from a variable is met
    // at render time, in renderErrors_data().
    error("lorem too many", "{% lorem 10001 w %}", TagSyntaxError,
          "'lorem' tag count must be a whole number from 0 to 10000: lorem 10001 w, line 0, t");
    error("lorem negative", "{% lorem -1 %}", TagSyntaxError,
          "'lorem' tag count must be a whole number from 0 to 10000: lorem -1, line 0, t");
    error("lorem literal text count", "{% lorem 'x' p %}", TagSyntaxError,
          "'lorem' tag count must be a whole number from 0 to 10000: lorem 'x' p, line 0, t");
    error("lorem unknown method", "{% lorem 3 q %}", TagSyntaxError,
          "'lorem' statements should use the form 'lorem [count] [w|p|b] [random]': lorem 3 q, line 0, t");
    error("lorem random first", "{% lorem random 3 w %}", TagSyntaxError,
          "'lorem' statements should use the form 'lorem [count] [w|p|b] [random]': lorem random 3 w, line 0, t");
    error("verbatim two names", "{% verbatim a b %}{% endverbatim a b %}", TagSyntaxError,
          "'verbatim' statements should use the form 'verbatim [name]': verbatim a b, line 0, t");
    error("verbatim bad name", "{% verbatim a.b %}{% endverbatim a.b %}", TagSyntaxError,
          "'verbatim' statements should use the form 'verbatim [name]': verbatim a.b, line 0, t");
    // A closer with a name does not match an opening tag without one, so the block runs to the end
    // of the template. The faulty if inside it is content and goes unreported.
    error("verbatim unclosed", "{% verbatim %}{% if %}{% endverbatim x %}", UnclosedBlockTagError,
          "No closing tag found for endverbatim, line 0, t");
    error("verbatim named unclosed", "{% verbatim x %}{% endverbatim %}", UnclosedBlockTagError,
          "No closing tag found for endverbatim x, line 0, t");
    error("endverbatim alone", "{% endverbatim %}", InvalidBlockTagError,
          "Invalid block tag on line 0: 'endverbatim''. Did you forget to register or load this tag?");
    error("firstof nothing", "{% firstof %}", TagSyntaxError,
          "'firstof' statements should use the form 'firstof a [b ...] [as name]': firstof, line 0, t");
    error("filter nothing", "{% filter %}{% endfilter %}", TagSyntaxError,
          "'filter' statements should use the form 'filter f1[|f2 ...]': filter, line 0, t");
    error("filter unknown", "{% filter nosuch %}{% endfilter %}", UnknownFilterError,
          "Unknown filter: nosuch, line 0, t");
    error("spaceless argument", "{% spaceless x %}{% endspaceless %}", TagSyntaxError,
          "'spaceless' tag takes no arguments: spaceless x, line 0, t");
    error("autoescape bad", "{% autoescape yes %}{% endautoescape %}", TagSyntaxError,
          "'autoescape' statements should use the form 'autoescape on|off': autoescape yes, line 0, t");
    error("comment unclosed", "{% comment %}x", UnclosedBlockTagError, "No closing tag found for endcomment, line 0, t");
    error("templatetag unknown", "{% templatetag openparen %}", TagSyntaxError,
          "'templatetag' statements should use the form 'templatetag openblock|closeblock|openvariable|"
          "closevariable|openbrace|closebrace|opencomment|closecomment': templatetag openparen, line 0, t");
    error("widthratio two operands", "{% widthratio a b %}", TagSyntaxError,
          "'widthratio' statements should use the form 'widthratio value max width [as name]': widthratio a b, "
          "line 0, t");
    error("now without format", "{% now %}", TagSyntaxError,
          "'now' statements should use the form 'now \"format\" [as name]': now, line 0, t");
    error("regroup without by", "{% regroup people as g %}", TagSyntaxError,
          "'regroup' statements should use the form 'regroup list by attribute as name': regroup people as g, "
          "line 0, t");
    // Names with a leading underscore are refused, and the next row shows that this also holds for
    // a later part of a path in a filter argument.
    error("regroup private attribute", "{% regroup people by _x as g %}", TagSyntaxError,
          "'regroup' tag cannot group by '_x': regroup people by _x as g, line 0, t");
    error("regroup private attribute after a filter", "{% regroup people by a|default:b._c as g %}", TagSyntaxError,
          "'regroup' tag cannot group by 'a|default:b._c': regroup people by a|default:b._c as g, line 0, t");
    error("regroup trailing dot", "{% regroup people by a. as g %}", TagSyntaxError,
          "'regroup' tag cannot group by 'a.': regroup people by a. as g, line 0, t");
    error("regroup unknown filter", "{% regroup people by a|nosuch as g %}", UnknownFilterError,
          "Unknown filter: nosuch, line 0, t");
    error("range without as", "{% range 5 %}{% endrange %}", TagSyntaxError,
          "'range' statements should use the form 'range [start] end [step] as name': range 5, line 0, t");
    // A literal step of 0 can be seen while parsing and is an error there; a variable that turns
    // out to be 0 gives an empty loop.
    error("range step zero", "{% range 1 5 0 as i %}{% endrange %}", TagSyntaxError,
          "'range' tag step must not be 0: range 1 5 0 as i, line 0, t");
    error("load nothing", "{% load %}", TagSyntaxError,
          "'load' statements should use the form 'load library [library ...]': load, line 0, t");
    error("load unknown", "{% load nosuchlibrary %}", TagSyntaxError,
          "Plugin library 'nosuchlibrary' not found., line 0, t");
    error("media_finder nothing", "{% media_finder %}", TagSyntaxError,
          "'media_finder' statements should use the form 'media_finder \"file\"': media_finder, line 0, t");
    error("debug argument", "{% debug x %}", TagSyntaxError, "'debug' tag takes no arguments: debug x, line 0, t");
    error("error inside a body names its line", "{% if a %}\n\n{% for %}{% endfor %}{% endif %}", TagSyntaxError,
          "'for' statements should use the form 'for x in y': for, line 2, t");
    // However deep, the innermost place only.
    error("filter inside if, for and with",
          "{% if a %}\n{% for x in y %}{% with z=1 %}\n{{ z|nosuch }}{% endwith %}{% endfor %}{% endif %}",
          UnknownFilterError, "Unknown filter: nosuch, line 2, t");
    // The with tag lies inside for, which lies inside else. The message carries one place, that of
    // the with tag, and the enclosing tags add none of their own.
    error("tag error inside else and for", "{% if a %}{% else %}\n{% for x in y %}\n{% with %}{% endwith %}{% endfor %}{% endif %}",
          TagSyntaxError,
          "'with' statements should use the form 'with name=value [name=value ...]': with, line 2, t");
    // The endif meets a for that is still open, so the tags listed as expected are those of the
    // for, and the line is where the endif stands.
    error("unclosed inside if", "{% if a %}\n{% for x in y %}{% endif %}", InvalidBlockTagError,
          "Invalid block tag on line 1: 'endif', expected 'empty', 'endfor', line 1, t");
}

// Parses and does not render, so each error here must be found by the parser. The message is
// compared before the code, because it says more about a failure.
void TestDefaultTags::syntaxErrors()
{
    QFETCH(QString, templateText);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Template t = m_engine.newTemplate(templateText, QStringLiteral("t"));
    QCOMPARE(t->errorString(), message);
    QCOMPARE(int(t->error()), code);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDefaultTags)

#include "tst_defaulttags.moc"
