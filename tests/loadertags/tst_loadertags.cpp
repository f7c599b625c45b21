// The loader tag library: inheritance through any number of levels, block.super, include, loops and depth limits.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtTest/QtTest>

using namespace Quillet;

// The alias keeps the comma of QHash<QString, QString> out of macro arguments: Q_DECLARE_METATYPE
// here and QFETCH below would otherwise see two arguments. The declaration lets a whole template
// set travel through a test data column.
typedef QHash<QString, QString> Templates;
Q_DECLARE_METATYPE(Templates)

namespace
{

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Templates in memory, plus one media file, so that tags which record media can be checked across includes.
class TestLoader : public AbstractTemplateLoader
{
public:
    // Keeps the names beside the in-memory loader, so that canLoadTemplate can answer from the
    // list without compiling anything.
    explicit TestLoader(const Templates &templates)
    {
        for (auto it = templates.cbegin(); it != templates.cend(); ++it)
            m_memory.setTemplate(it.key(), it.value());
        m_names = templates.keys();
    }
    Template loadByName(const QString &name, const Engine *engine) const override
    {
        return m_memory.loadByName(name, engine);
    }
    // Accepts any file name and never checks that it exists. The fixed base "/m/" is what
    // includeKeepsMedia finds again in the recorded media.
    std::pair<QString, QString> getMediaUri(const QString &fileName) const override
    {
        return {QStringLiteral("/m/"), fileName};
    }
    // Knows whole templates alone: with "page" stored, "page" gives true, while a fragment name
    // such as "page#p" gives false.
    bool canLoadTemplate(const QString &name) const override { return m_names.contains(name); }

private:
    InMemoryTemplateLoader m_memory;
    QStringList m_names;
};

// A chain of @p count templates t0 ... t<count-1>, each reaching the next through @p tag; the last one writes "end".
Templates chain(int count, const QString &tag)
{
    Templates templates;
    for (int i = 0; i < count; ++i) {
        // The count is of templates, so there is one link fewer: chain(3, "include") gives t0
        // including t1, t1 including t2, and t2 holding "end". The depth rows depend on this
        // difference of one.
        templates.insert(QStringLiteral("t%1").arg(i),
                         i + 1 < count ? QStringLiteral("{% %1 \"t%2\" %}").arg(tag).arg(i + 1) : QStringLiteral("end"));
    }
    return templates;
}

// Builds the path as the nesting errors print it, with both ends included: chainNames(0, 2) gives
// "t0 -> t1 -> t2". A first above last gives an empty string.
QString chainNames(int first, int last)
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names.append(QStringLiteral("t%1").arg(i));
    return names.join(QStringLiteral(" -> "));
}

} // namespace

// Qt Test runs the private slots as tests and takes a slot ending in _data as the table for the
// slot of the same name. Each test function builds its own Engine, once per row where there is a
// table, so no compiled template or loader carries over.
class TestLoaderTags : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
    void renderErrors_data();
    void renderErrors();
    void syntaxErrors_data();
    void syntaxErrors();

    void templateValue();    void loadFragment();

    void includeKeepsMedia();
    void blocksRenderedTwice();
    void blockVariableEndsWithBlock();

private:
    // Stays outside the slots section, because Qt Test would otherwise treat it as one of the
    // class's slots.
    static void setUpEngine(Engine *engine, const Templates &templates);
};

// Called right after an engine is created, before the first template is loaded or compiled, so
// that the plugin path and the loader are both in place by then. QUILLET_BUILD_LIB_DIR has to
// expand to a string literal, as QStringLiteral accepts nothing else.
void TestLoaderTags::setUpEngine(Engine *engine, const Templates &templates)
{
    engine->addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    engine->addTemplateLoader(QSharedPointer<TestLoader>::create(templates));
}

// Column names and types must match the QFETCH lines in render(), and the column order must match
// the order in which the row helper streams its values.
void TestLoaderTags::render_data()
{
    QTest::addColumn<Templates>("templates");
    QTest::addColumn<QVariantHash>("context");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("autoescape");

    // One context serves all rows. The name holds markup so that missing or doubled escaping shows
    // in the output, parent holds a template name for the tags that take a variable, and a, b and
    // x are left unset.
    const QVariantHash c{{QStringLiteral("name"), QStringLiteral("<b>")},
                         {QStringLiteral("parent"), QStringLiteral("base")},
                         {QStringLiteral("items"), QVariantList{1, 2}}};
    // The brackets and the bar belong to the base alone, so the expected text shows which block
    // filled which place.
    const QString base = QStringLiteral("[{% block a %}A{% endblock %}|{% block b %}B{% endblock %}]");
    // The context is captured by reference, which is fine while the helper is called within this
    // function only. Rows leave auto-escape on unless they pass false as the last argument.
    const auto row = [&c](const char *name, const Templates &templates, const char *expected, bool autoescape = true) {
        QTest::newRow(name) << templates << c << u8(expected) << autoescape;
    };

    row("block without parent", {{QStringLiteral("main"), base}}, "[A|B]");
    row("override one block",
        {{QStringLiteral("base"), base}, {QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}{% block b %}b{% endblock %}")}},
        "[A|b]");
    // Once a template extends another, its own content counts only inside blocks: x, the name and
    // y vanish, and block b falls back to the base's B.
    row("text outside blocks is dropped",
        {{QStringLiteral("base"), base},
         {QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}x{{ name }}{% block a %}a{% endblock %}y")}},
        "[a|B]");
    // The angle brackets are literal template text, so they stay unescaped around the parent's A.
    row("block.super",
        {{QStringLiteral("base"), base},
         {QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}{% block a %}<{{ block.super }}>{% endblock %}")}},
        "[<A>|B]");
    // Reading block.super does not use it up: both reads give A.
    row("block.super twice",
        {{QStringLiteral("base"), base},
         {QStringLiteral("main"),
          QStringLiteral("{% extends \"base\" %}{% block a %}{{ block.super }}{{ block.super }}{% endblock %}")}},
        "[AA|B]");
    // The name is escaped while the parent block renders, giving &lt;b&gt;, and that result goes
    // in as it is. A second escaping would also turn the parent's own <i> into &lt;i&gt;.
    row("block.super is safe and escaped once",
        {{QStringLiteral("base"), QStringLiteral("{% block a %}<i>{{ name }}</i>{% endblock %}")},
         {QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}{% block a %}{{ block.super }}{% endblock %}")}},
        "<i>&lt;b&gt;</i>");
    row("block.super with escaping off",
        {{QStringLiteral("base"), QStringLiteral("{% block a %}<i>{{ name }}</i>{% endblock %}")},
         {QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}{% block a %}{{ block.super }}{% endblock %}")}},
        "<i><b></i>", false);
    // With no parent block to render, block.super is empty and sets no error; render() checks the
    // error state after rendering too.
    row("block.super without parent block", {{QStringLiteral("main"), QStringLiteral("{% block a %}[{{ block.super }}]{% endblock %}")}},
        "[]");
    row("block name", {{QStringLiteral("main"), QStringLiteral("{% block title %}{{ block.name }}{% endblock %}")}},
        "title");
    // Block a climbs one level per block.super: main writes c, mid writes m, the base writes A,
    // which makes cmA. Main has no block b, so the nearest definition, mid's M, is taken.
    row("three levels",
        {{QStringLiteral("base"), base},
         {QStringLiteral("mid"),
          QStringLiteral("{% extends \"base\" %}{% block a %}m{{ block.super }}{% endblock %}{% block b %}M{% endblock %}")},
         {QStringLiteral("main"), QStringLiteral("{% extends \"mid\" %}{% block a %}c{{ block.super }}{% endblock %}")}},
        "[cmA|M]");
    // Mid defines no b, so main's block.super reaches past it to the base's B.
    row("level without the block passes it on",
        {{QStringLiteral("base"), base},
         {QStringLiteral("mid"), QStringLiteral("{% extends \"base\" %}")},
         {QStringLiteral("main"), QStringLiteral("{% extends \"mid\" %}{% block b %}{{ block.super }}!{% endblock %}")}},
        "[A|B!]");
    // The outer block still comes from the base, but the inner one inside it is looked up again
    // and finds main's version: i, then the parent's I.
    row("nested block overridden alone",
        {{QStringLiteral("base"), QStringLiteral("{% block outer %}O({% block inner %}I{% endblock %}){% endblock %}")},
         {QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}{% block inner %}i{{ block.super }}{% endblock %}")}},
        "O(iI)");
    row("nested block redefined in the middle",
        {{QStringLiteral("base"), QStringLiteral("{% block outer %}O({% block inner %}I{% endblock %}){% endblock %}")},
         {QStringLiteral("mid"),
          QStringLiteral("{% extends \"base\" %}{% block outer %}M[{% block inner %}m{{ block.super }}{% endblock %}]"
                         "{% endblock %}")},
         {QStringLiteral("main"), QStringLiteral("{% extends \"mid\" %}{% block inner %}c{{ block.super }}{% endblock %}")}},
        "M[cmI]");
    // The block renders once per item and must start from main's version each time. For x = 1 the
    // parent gives 1 and main adds x again, hence <11>; the loop variable is visible at both
    // levels.
    row("block inside a loop",
        {{QStringLiteral("base"), QStringLiteral("{% for x in items %}{% block item %}{{ x }}{% endblock %}{% endfor %}")},
         {QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}{% block item %}<{{ block.super }}{{ x }}>{% endblock %}")}},
        "<11><22>");
    row("parent named by a variable",
        {{QStringLiteral("base"), base}, {QStringLiteral("main"), QStringLiteral("{% extends parent %}{% block a %}v{% endblock %}")}},
        "[v|B]");
    // Loading a library, a comment and plain text may stand before extends. The newline after the
    // comment is kept in front of the parent's output, and the library loaded here serves the
    // block below it.
    row("load and comment before extends",
        {{QStringLiteral("base"), base},
         {QStringLiteral("main"),
          QStringLiteral("{% load quillet_i18ntags %}{% comment %}c{% endcomment %}\n{% extends \"base\" %}"
                         "{% block a %}{% i18n \"x%1\" 1 %}{% endblock %}")}},
        "\n[x1|B]");
    // An endblock may repeat the name of its block; a different name is an error, covered in
    // syntaxErrors_data.
    row("endblock with name",
        {{QStringLiteral("main"), QStringLiteral("{% block a %}x{% endblock a %}")}}, "x");
    row("include", {{QStringLiteral("inc"), QStringLiteral("({{ name }})")}, {QStringLiteral("main"), QStringLiteral("a{% include \"inc\" %}b")}},
        "a(&lt;b&gt;)b");
    // Auto-escape is a setting of the render, so the included template follows it. Single quotes
    // work as well as double ones for the name.
    row("include unescaped", {{QStringLiteral("inc"), QStringLiteral("({{ name }})")}, {QStringLiteral("main"), QStringLiteral("{% include 'inc' %}")}},
        "(<b>)", false);
    row("include sees loop variables",
        {{QStringLiteral("inc"), QStringLiteral("{{ x }}{{ forloop.counter }} ")},
         {QStringLiteral("main"), QStringLiteral("{% for x in items %}{% include \"inc\" %}{% endfor %}")}},
        "11 22 ");
    // Using a template again after its first include has ended is no loop; only a template still
    // being rendered counts as one.
    row("include twice in sequence",
        {{QStringLiteral("inc"), QStringLiteral("i")}, {QStringLiteral("main"), QStringLiteral("{% include \"inc\" %}{% include \"inc\" %}")}},
        "ii");
    row("include by variable",
        {{QStringLiteral("base"), QStringLiteral("B")}, {QStringLiteral("main"), QStringLiteral("{% include parent %}")}}, "B");
    row("include inside a block",
        {{QStringLiteral("base"), base},
         {QStringLiteral("inc"), QStringLiteral("I")},
         {QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}{% block a %}{% include \"inc\" %}{% endblock %}")}},
        "[I|B]");
    // Both inheritance chains use a block named a. Main's m replaces the base's block but must not
    // reach into the widget, whose own chain gives w followed by wA.
    row("included template keeps its own blocks",
        {{QStringLiteral("base"), QStringLiteral("{% block a %}A{% endblock %}:{% include \"widget\" %}")},
         {QStringLiteral("wbase"), QStringLiteral("<{% block a %}wA{% endblock %}>")},
         {QStringLiteral("widget"), QStringLiteral("{% extends \"wbase\" %}{% block a %}w{{ block.super }}{% endblock %}")},
         {QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}{% block a %}m{% endblock %}")}},
        "m:<wwA>");
    // Three renders of the same base follow each other: one gives 1, two gives 2 and the parent's
    // A, and the plain base gives A. Overrides left over from an earlier include would change the
    // last A.
    row("same parent twice through includes",
        {{QStringLiteral("base"), QStringLiteral("{% block a %}A{% endblock %}")},
         {QStringLiteral("one"), QStringLiteral("{% extends \"base\" %}{% block a %}1{% endblock %}")},
         {QStringLiteral("two"), QStringLiteral("{% extends \"base\" %}{% block a %}2{{ block.super }}{% endblock %}")},
         {QStringLiteral("main"), QStringLiteral("{% include \"one\" %}{% include \"two\" %}{% include \"base\" %}")}},
        "12AA");
    // The slashes keep the four fields apart, so an unset variable shows as an empty field: with
    // nothing set the output is "///".
    const Templates withInc{{QStringLiteral("inc"), QStringLiteral("{{ a }}/{{ b }}/{{ name }}/{{ x }}")}};
    // Copies the shared set before adding main, so no row changes the templates of another.
    const auto withMain = [&withInc](const char *main) {
        Templates templates = withInc;
        templates.insert(QStringLiteral("main"), u8(main));
        return templates;
    };
    // A value may carry filters: <b> becomes <B> and is then escaped on output. Nothing sets x, so
    // the text ends in a slash.
    row("include with pairs", withMain("{% include \"inc\" with a=name|upper b=\"q\" %}"), "&lt;B&gt;/q/&lt;b&gt;/");
    // Inside the include a is 2. The 1 after the last slash is not the x field, which is empty,
    // but main's own a, back at its old value.
    row("include with shadows and restores", withMain("{% with a=1 %}{% include \"inc\" with a=2 %}{{ a }}{% endwith %}"),
        "2//&lt;b&gt;/1");
    row("include with sees the loop", withMain("{% for x in items %}{% include \"inc\" with a=x %} {% endfor %}"),
        "1//&lt;b&gt;/1 2//&lt;b&gt;/2 ");
    // The pair a=x is worked out in the caller's context, where x exists, before "only" hides that
    // context. So a is filled while name and x are empty.
    row("include with only", withMain("{% for x in items %}{% include \"inc\" with a=x only %} {% endfor %}"),
        "1/// 2/// ");
    row("include only", withMain("{% include \"inc\" only %}"), "///");
    // The unescaped <b> in the second field shows that "only" drops variables but not the escaping
    // mode.
    row("include only keeps auto-escape off", withMain("{% include \"inc\" with b=name only %}"), "/<b>//", false);
    row("include only keeps the localizer and libraries",
        {{QStringLiteral("inc"), QStringLiteral("{% load quillet_i18ntags %}{% i18n \"n%1\" a %}")},
         {QStringLiteral("main"), QStringLiteral("{% include \"inc\" with a=2 only %}")}},
        "n2");
    const auto mainOnly = [](const char *main) { return Templates{{QStringLiteral("main"), u8(main)}}; };
    // The definition prints nothing between a and b; the two uses after it each print the body,
    // with the name escaped as anywhere else.
    row("partialdef renders nothing in place",
        mainOnly("a{% partialdef p %}P{{ name }}{% endpartialdef %}b{% partial p %}{% partial p %}"), "abP&lt;b&gt;P&lt;b&gt;");
    row("partialdef inline", mainOnly("{% partialdef p inline %}P{% endpartialdef %}|{% partial p %}"), "P|P");
    // A partial renders with the variables of the place where it is used, not of the place where
    // it is defined: x is not set at the definition, yet gives 1 and 2 in the loop.
    row("partial sees the loop",
        mainOnly("{% partialdef p %}{{ x }}{% endpartialdef %}{% for x in items %}{% partial p %}{% endfor %}"), "12");
    row("partial inside a later partialdef",
        mainOnly("{% partialdef a %}a{% endpartialdef %}{% partialdef b %}<{% partial a %}>{% endpartialdef %}{% partial b %}"),
        "<a>");
    // Fragment p sits at the top level, while deep lies inside a block and an if and uses p
    // itself. The rows below therefore cover finding a nested fragment and one fragment calling
    // another.
    const QString page = QStringLiteral("A{% partialdef p %}[{{ name }}]{% endpartialdef %}B"
                                        "{% block x %}{% if 1 %}{% partialdef deep %}<{% partial p %}>{% endpartialdef %}"
                                        "{% endif %}{% endblock %}");
    row("include a fragment",
        {{QStringLiteral("page"), page}, {QStringLiteral("main"), QStringLiteral("{% include \"page#p\" with name=1 %}")}},
        "[1]");
    // Naming deep renders that fragment without the block and the if around it. The "only" removes
    // name, which leaves the brackets of p empty.
    row("include a fragment nested in tags",
        {{QStringLiteral("page"), page}, {QStringLiteral("main"), QStringLiteral("{% include \"page#deep\" only %}")}},
        "<[]>");
    // Rendered whole, the page prints just A and B, because neither definition is inline.
    row("page and its fragment",
        {{QStringLiteral("page"), page},
         {QStringLiteral("main"), QStringLiteral("{% include \"page\" %}|{% include \"page#p\" %}")}},
        "AB|[&lt;b&gt;]");
    // 65 templates make 64 links, the deepest nesting allowed. The matching rows in
    // renderErrors_data add one template and fail.
    row("64 nested includes", chain(65, QStringLiteral("include")), "end");
    row("64 nested extends", chain(65, QStringLiteral("extends")), "end");
}

void TestLoaderTags::render()
{
    QFETCH(Templates, templates);
    QFETCH(QVariantHash, context);
    QFETCH(QString, expected);
    QFETCH(bool, autoescape);

    Engine engine;
    setUpEngine(&engine, templates);
    // Chain rows have no main and start at t0 instead.
    const QString entry = templates.contains(QStringLiteral("main")) ? QStringLiteral("main") : QStringLiteral("t0");
    const Template t = engine.loadByName(entry);
    // Checked before rendering so that a compile error is reported by its message and not as a
    // difference in output. The check at the end is needed too, since tags that load other
    // templates can fail during the render.
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
    Context c(context);
    c.setAutoEscape(autoescape);
    QCOMPARE(t->render(&c), expected);
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
}

// These templates compile and fail when rendered, because the names in extends and include are
// resolved at that point.
void TestLoaderTags::renderErrors_data()
{
    QTest::addColumn<Templates>("templates");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const auto row = [](const char *name, const Templates &templates, Error code, const QString &message) {
        // The code is stored as an int to match its column, so the Error type needs no metatype of
        // its own.
        QTest::newRow(name) << templates << int(code) << message;
    };

    // The form of these messages is the tag, the name it asked for, then the error of the template
    // it tried to load.
    row("missing parent", {{QStringLiteral("main"), QStringLiteral("{% extends \"nope\" %}")}}, TagSyntaxError,
        QStringLiteral("'extends' could not load 'nope': Template not found, nope"));
    row("parent that does not compile",
        {{QStringLiteral("broken"), QStringLiteral("{% if %}")}, {QStringLiteral("main"), QStringLiteral("{% extends \"broken\" %}")}},
        TagSyntaxError,
        QStringLiteral("'extends' could not load 'broken': 'if' statements should use the form 'if expression': if, "
                       "line 0, broken"));
    row("parent with an unknown filter",
        {{QStringLiteral("broken"), QStringLiteral("{{ x|nosuch }}")}, {QStringLiteral("main"), QStringLiteral("{% extends \"broken\" %}")}},
        UnknownFilterError, QStringLiteral("'extends' could not load 'broken': Unknown filter: nosuch, line 0, broken"));
    // The included template's message names its own innermost place; the tags around the include add none.
    row("broken include inside tags",
        {{QStringLiteral("broken"), QStringLiteral("{% if x %}\n{% for i in y %}{{ i|nosuch }}{% endfor %}{% endif %}")},
         {QStringLiteral("main"),
          QStringLiteral("{% block a %}{% with n=1 %}\n{% if n %}{% include \"broken\" %}{% endif %}{% endwith %}"
                         "{% endblock %}")}},
        UnknownFilterError, QStringLiteral("'include' could not load 'broken': Unknown filter: nosuch, line 1, broken"));
    // The message quotes the expression as written in the tag, since its value is empty and would
    // say nothing.
    row("no parent name", {{QStringLiteral("main"), QStringLiteral("{% extends nothing %}")}}, TagSyntaxError,
        QStringLiteral("'extends' found no template name in 'nothing'"));
    row("missing include", {{QStringLiteral("main"), QStringLiteral("{% include \"nope\" %}")}}, TagSyntaxError,
        QStringLiteral("'include' could not load 'nope': Template not found, nope"));
    row("no include name", {{QStringLiteral("main"), QStringLiteral("{% include 5 %}")}}, TagSyntaxError,
        QStringLiteral("'include' found no template name in '5'"));
    row("extends itself", {{QStringLiteral("main"), QStringLiteral("{% extends \"main\" %}")}}, TagSyntaxError,
        QStringLiteral("'extends' of template 'main' makes a loop: main -> main"));
    // The loop need not contain the template that was started: main leads in, and the render stops
    // when a comes up a second time. The message names the repeated template and gives the whole
    // path.
    row("extends loop",
        {{QStringLiteral("main"), QStringLiteral("{% extends \"a\" %}")},
         {QStringLiteral("a"), QStringLiteral("{% extends \"b\" %}")},
         {QStringLiteral("b"), QStringLiteral("{% extends \"a\" %}")}},
        TagSyntaxError, QStringLiteral("'extends' of template 'a' makes a loop: main -> a -> b -> a"));
    row("includes itself", {{QStringLiteral("main"), QStringLiteral("x{% include \"main\" %}")}}, TagSyntaxError,
        QStringLiteral("'include' of template 'main' makes a loop: main -> main"));
    // Extends and include share one path. Main extends base, the block rendered there includes
    // inc, and inc asks for main again, so the base appears in the path although it includes
    // nothing.
    row("include loop through a block",
        {{QStringLiteral("base"), QStringLiteral("{% block a %}{% endblock %}")},
         {QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}{% block a %}{% include \"inc\" %}{% endblock %}")},
         {QStringLiteral("inc"), QStringLiteral("{% include \"main\" %}")}},
        TagSyntaxError, QStringLiteral("'include' of template 'main' makes a loop: main -> base -> inc -> main"));
    // A context cut off by "only" must still know the path so far, or this include would never
    // end.
    row("include only loop", {{QStringLiteral("main"), QStringLiteral("{% include \"main\" only %}")}}, TagSyntaxError,
        QStringLiteral("'include' of template 'main' makes a loop: main -> main"));
    // The page uses p and p includes the page, so rendering either one leads back to the page.
    const QString page = QStringLiteral("{% partialdef p %}{% include \"page\" %}{% endpartialdef %}{% partial p %}");
    row("missing fragment", {{QStringLiteral("page"), page}, {QStringLiteral("main"), QStringLiteral("{% include \"page#q\" %}")}},
        TagSyntaxError, QStringLiteral("'include' could not load 'page#q': Template not found, page#q"));
    // The message keeps the full name that was asked for, "nope#p", although it is the page that
    // is missing.
    row("fragment of a missing page", {{QStringLiteral("main"), QStringLiteral("{% include \"nope#p\" %}")}}, TagSyntaxError,
        QStringLiteral("'include' could not load 'nope#p': Template not found, nope#p"));
    // A page that fails to compile reports its own error; it must not be taken for a missing
    // fragment.
    row("fragment of a page that does not compile",
        {{QStringLiteral("broken"), QStringLiteral("{% if %}")}, {QStringLiteral("main"), QStringLiteral("{% include \"broken#p\" %}")}},
        TagSyntaxError,
        QStringLiteral("'include' could not load 'broken#p': 'if' statements should use the form 'if expression': if, "
                       "line 0, broken"));
    // The fragment and its page count as different names, so page#p to page is no repeat. The page
    // then runs its partial, which adds no step of its own, and asks for page again: that is the
    // repeat.
    row("fragment that includes its page",
        {{QStringLiteral("page"), page}, {QStringLiteral("main"), QStringLiteral("{% include \"page#p\" %}")}}, TagSyntaxError,
        QStringLiteral("'include' of template 'page' makes a loop: main -> page#p -> page -> page"));
    // 66 templates make 65 links. The last one, to t65, is refused, and the path lists all 66
    // names with the refused one at the end.
    row("65 nested includes", chain(66, QStringLiteral("include")), TagSyntaxError,
        QStringLiteral("'include' nests templates deeper than 64 levels: ") + chainNames(0, 65));
    row("65 nested extends", chain(66, QStringLiteral("extends")), TagSyntaxError,
        QStringLiteral("'extends' nests templates deeper than 64 levels: ") + chainNames(0, 65));
    // The message equals that of the 66-template row, which shows that the depth of the recursion
    // depends on the limit and not on the length of the chain.
    row("deep chain stops long before the stack would", chain(5000, QStringLiteral("include")), TagSyntaxError,
        QStringLiteral("'include' nests templates deeper than 64 levels: ") + chainNames(0, 65));
}

// Failures while rendering fail the render of the template that started it, naming what went wrong.
void TestLoaderTags::renderErrors()
{
    QFETCH(Templates, templates);
    QFETCH(int, code);
    QFETCH(QString, message);

    Engine engine;
    setUpEngine(&engine, templates);
    const QString entry = templates.contains(QStringLiteral("main")) ? QStringLiteral("main") : QStringLiteral("t0");
    const Template t = engine.loadByName(entry);
    // Compiling has to succeed first, or the row would prove nothing about failures during the
    // render.
    QCOMPARE(t->error(), NoError);
    Context c;
    // The returned text is ignored; the outcome is read from the template's error state.
    t->render(&c);
    // The message is compared before the code, because a mismatch in text tells more than one in
    // numbers.
    QCOMPARE(t->errorString(), message);
    QCOMPARE(int(t->error()), code);
}

// Each text is compiled as a template named t and never rendered. The messages usually end with
// the tag's content, its line counted from 0, and that name.
void TestLoaderTags::syntaxErrors_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const auto error = [](const char *name, const char *text, Error code, const char *message) {
        QTest::newRow(name) << u8(text) << int(code) << u8(message);
    };
    error("extends without name", "{% extends %}", TagSyntaxError,
          "'extends' statements should use the form 'extends \"name\"': extends, line 0, t");
    error("extends two names", "{% extends \"a\" \"b\" %}", TagSyntaxError,
          "'extends' statements should use the form 'extends \"name\"': extends \"a\" \"b\", line 0, t");
    error("extends after a variable", "{{ x }}{% extends \"a\" %}", TagSyntaxError,
          "Node appeared twice in template: ExtendsNode");
    error("extends after a tag", "{% if x %}{% endif %}{% extends \"a\" %}", TagSyntaxError,
          "Node appeared twice in template: ExtendsNode");
    error("extends twice", "{% extends \"a\" %}\n{% extends \"b\" %}", TagSyntaxError,
          "'extends' tag may appear only once in a template: extends \"a\", line 0, t");
    error("block without name", "{% block %}{% endblock %}", TagSyntaxError,
          "'block' statements should use the form 'block name': block, line 0, t");
    error("block two names", "{% block a b %}{% endblock %}", TagSyntaxError,
          "'block' statements should use the form 'block name': block a b, line 0, t");
    error("block twice", "{% block a %}{% endblock %}{% block a %}{% endblock %}", TagSyntaxError,
          "'block' tag named 'a' appears more than once in the template: block a, line 0, t");
    // Block names are unique in the whole template, so a block nested in its namesake is refused
    // just like one that follows it.
    error("block twice nested", "{% block a %}{% block a %}{% endblock %}{% endblock %}", TagSyntaxError,
          "'block' tag named 'a' appears more than once in the template: block a, line 0, t");
    error("error in a block inside if inside a block",
          "{% block a %}\n{% if x %}{% block b %}\n{{ y|nosuch }}{% endblock %}{% endif %}{% endblock %}",
          UnknownFilterError, "Unknown filter: nosuch, line 2, t");
    error("endblock of another block", "{% block a %}\n{% endblock b %}", TagSyntaxError,
          "'endblock' tag does not match 'block a': endblock b, line 0, t");
    error("block unclosed", "{% block a %}x", UnclosedBlockTagError,
          "Unclosed tag in template t. Expected one of: (endblock), line 0, t");
    error("include without name", "{% include %}", TagSyntaxError,
          "'include' statements should use the form 'include \"name\"': include, line 0, t");
    error("include with without pairs", "{% include \"a\" with %}", TagSyntaxError,
          "'include' tag needs name=value pairs after 'with': include \"a\" with, line 0, t");
    // The word "only" is not read as a broken pair here, so the message is the same as for an
    // empty "with".
    error("include with only without pairs", "{% include \"a\" with only %}", TagSyntaxError,
          "'include' tag needs name=value pairs after 'with': include \"a\" with only, line 0, t");
    error("include pair without =", "{% include \"a\" with b %}", TagSyntaxError,
          "'include' tag expected name=value after 'with', not 'b': include \"a\" with b, line 0, t");
    // A missing value fails as a malformed pair, whereas the missing name in the "=2" row is split
    // off first and refused as an empty variable name.
    error("include pair without value", "{% include \"a\" with b= %}", TagSyntaxError,
          "'include' tag expected name=value after 'with', not 'b=': include \"a\" with b=, line 0, t");
    error("include bad name", "{% include \"a\" with 1b=2 %}", TagSyntaxError,
          "'include' tag cannot bind '1b': not a variable name: include \"a\" with 1b=2, line 0, t");
    error("include empty name", "{% include \"a\" with =2 %}", TagSyntaxError,
          "'include' tag cannot bind '': not a variable name: include \"a\" with =2, line 0, t");
    error("include word after only", "{% include \"a\" with b=1 only c=2 %}", TagSyntaxError,
          "'include' tag takes nothing after 'only': include \"a\" with b=1 only c=2, line 0, t");
    // Without the word "with", a pair is simply an unknown word, and the message shows the full
    // form of the tag.
    error("include unknown word", "{% include \"a\" b=1 %}", TagSyntaxError,
          "'include' statements should use the form 'include \"name\" [with name=value ...] [only]': "
          "include \"a\" b=1, line 0, t");
    error("partialdef without name", "{% partialdef %}{% endpartialdef %}", TagSyntaxError,
          "'partialdef' statements should use the form 'partialdef name [inline]': partialdef, line 0, t");
    error("partialdef bad name", "{% partialdef 1p %}{% endpartialdef %}", TagSyntaxError,
          "'partialdef' statements should use the form 'partialdef name [inline]': partialdef 1p, line 0, t");
    error("partialdef unknown word", "{% partialdef p shown %}{% endpartialdef %}", TagSyntaxError,
          "'partialdef' statements should use the form 'partialdef name [inline]': partialdef p shown, line 0, t");
    error("partialdef twice", "{% partialdef p %}{% endpartialdef %}{% partialdef p %}{% endpartialdef %}", TagSyntaxError,
          "'partialdef' tag named 'p' appears more than once in the template: partialdef p, line 0, t");
    error("partialdef unclosed", "{% partialdef p %}x", UnclosedBlockTagError,
          "Unclosed tag in template t. Expected one of: (endpartialdef), line 0, t");
    // Unlike endblock, which may repeat its block's name, endpartialdef takes no argument, not
    // even the right one.
    error("endpartialdef with a name", "{% partialdef p %}{% endpartialdef p %}", TagSyntaxError,
          "'endpartialdef' tag takes no arguments: endpartialdef p, line 0, t");
    error("partial without name", "{% partial %}", TagSyntaxError,
          "'partial' statements should use the form 'partial name': partial, line 0, t");
    // Partials are looked up while the template is compiled, so an unknown name fails here and not
    // in a render.
    error("partial unknown", "{% partial p %}", TagSyntaxError,
          "'partial' tag found no 'partialdef p' before it in the template: partial p, line 0, t");
    error("partial before its definition", "{% partial p %}{% partialdef p %}{% endpartialdef %}", TagSyntaxError,
          "'partial' tag found no 'partialdef p' before it in the template: partial p, line 0, t");
    // A definition becomes known only after its end tag. A partial can therefore not call itself
    // directly, and no endless recursion can arise that way.
    error("partial inside its own definition", "{% partialdef p %}{% partial p %}{% endpartialdef %}", TagSyntaxError,
          "'partial' tag found no 'partialdef p' before it in the template: partial p, line 0, t");
    // Values of pairs are compiled along with the tag, so the filter error appears although no
    // template "a" exists.
    error("include bad value", "{% include \"a\" with b=x|nosuch %}", UnknownFilterError,
          "Unknown filter: nosuch, line 0, t");
}

void TestLoaderTags::syntaxErrors()
{
    QFETCH(QString, templateText);
    QFETCH(int, code);
    QFETCH(QString, message);
    Engine engine;
    // The loader is empty: the names in these rows lead nowhere, and the expected errors must come
    // up without loading them.
    setUpEngine(&engine, {});
    const Template t = engine.newTemplate(templateText, QStringLiteral("t"));
    QCOMPARE(t->errorString(), message);
    QCOMPARE(int(t->error()), code);
}

// The parent and the included template may come from the context as compiled templates.
void TestLoaderTags::templateValue()
{
    Engine engine;
    // The empty loader ensures that the parent and the part can come only from the context.
    setUpEngine(&engine, {});
    const Template base = engine.newTemplate(QStringLiteral("<{% block a %}A{% endblock %}>"), QStringLiteral("base"));
    const Template part = engine.newTemplate(QStringLiteral("P{{ 1 }}"), QStringLiteral("part"));
    const Template t = engine.newTemplate(
        QStringLiteral("{% extends parent %}{% block a %}{{ block.super }}{% include part %}{% endblock %}"),
        QStringLiteral("t"));
    QCOMPARE(t->error(), NoError);
    Context c(QVariantHash{{QStringLiteral("parent"), QVariant::fromValue(base)},
                           {QStringLiteral("part"), QVariant::fromValue(part)}});
    // The base supplies the angle brackets; main's block gives the parent's A, then the included
    // part gives P1.
    QCOMPARE(t->render(&c), QStringLiteral("<AP1>"));
    QCOMPARE(t->error(), NoError);

    const Template broken = engine.newTemplate(QStringLiteral("{% block %}"), QStringLiteral("broken"));
    Context withBroken(QVariantHash{{QStringLiteral("parent"), QVariant::fromValue(broken)}});
    // The same template rendered without error a moment ago, so its error state has to follow the
    // latest render. The value in the context is a template that failed to compile, and the
    // message takes its name from the template itself.
    t->render(&withBroken);
    QCOMPARE(t->errorString(),
             QStringLiteral("'extends' could not load 'broken': 'block' statements should use the form 'block name': "
                            "block, line 0, broken"));
}

// Engine::loadByName gives a fragment as a template of its own, which keeps its page alive.
void TestLoaderTags::loadFragment()
{
    Engine engine;
    setUpEngine(&engine, {{QStringLiteral("page"), QStringLiteral("A{% partialdef p %}[{{ n }}]{% endpartialdef %}B")}});
    Template fragment = engine.loadByName(QStringLiteral("page#p"));
    QVERIFY2(fragment->error() == NoError, qPrintable(fragment->errorString()));
    QCOMPARE(fragment->objectName(), QStringLiteral("page#p"));
    Context c(QVariantHash{{QStringLiteral("n"), 1}});
    QCOMPARE(fragment->render(&c), QStringLiteral("[1]"));
    // The page loaded by its plain name leaves the fragment out, since the definition is not
    // inline. The same context serves both renders.
    QCOMPARE(engine.loadByName(QStringLiteral("page"))->render(&c), QStringLiteral("AB"));

    // A failed load still returns a template that can be asked for its error, so callers test
    // error() and not the pointer.
    const Template missing = engine.loadByName(QStringLiteral("page#q"));
    QCOMPARE(missing->error(), TagSyntaxError);
    QCOMPARE(missing->errorString(), QStringLiteral("Template not found, page#q"));
    // An empty fragment name is not a way to ask for the whole page: "page#" is not found even
    // though "page" exists.
    QCOMPARE(engine.loadByName(QStringLiteral("page#"))->errorString(), QStringLiteral("Template not found, page#"));
}

// An include does not clear the media recorded by the render before it, with or without "only".
void TestLoaderTags::includeKeepsMedia()
{
    Engine engine;
    // The first include reads name from the context and finds b.css; the second gets c.css from
    // its own pair. Three different files make a lost or misplaced record visible.
    setUpEngine(&engine, {{QStringLiteral("inc"), QStringLiteral("{% media_finder name %}")},
                          {QStringLiteral("main"), QStringLiteral("{% media_finder \"a.css\" %} {% include \"inc\" %} "
                                                                  "{% include \"inc\" with name=\"c.css\" only %}")}});
    const Template t = engine.loadByName(QStringLiteral("main"));
    // A context of its own for "only" still reports its media to the render, and keeps the URL settings.
    Context c(QVariantHash{{QStringLiteral("name"), QStringLiteral("b.css")}});
    c.setUrlType(Context::RelativeUrls);
    c.setRelativeMediaPath(QStringLiteral("r"));
    // The output uses the relative path "r" for all three files, including the one inside "only",
    // whose separate context must take over these settings.
    QCOMPARE(t->render(&c), QStringLiteral("r/a.css r/b.css r/c.css"));
    // The recorded pairs hold the loader's base "/m/" whatever form the output URLs have. The list
    // comparison also fixes the order, which is that of rendering.
    const QList<std::pair<QString, QString>> media{{QStringLiteral("/m/"), QStringLiteral("a.css")},
                                                   {QStringLiteral("/m/"), QStringLiteral("b.css")},
                                                   {QStringLiteral("/m/"), QStringLiteral("c.css")}};
    QCOMPARE(c.externalMedia(), media);
}

// The block stacks are per render: a second render, and a render with another context, start afresh.
void TestLoaderTags::blocksRenderedTwice()
{
    Engine engine;
    setUpEngine(&engine,
                {{QStringLiteral("base"), QStringLiteral("{% block a %}A{% endblock %}")},
                 {QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}{% block a %}m{{ block.super }}{% endblock %}")}});
    const Template t = engine.loadByName(QStringLiteral("main"));
    Context c;
    QCOMPARE(t->render(&c), QStringLiteral("mA"));
    // The same context is used on purpose: overrides left behind by the first render could appear
    // here as a further m.
    QCOMPARE(t->render(&c), QStringLiteral("mA"));
    const Template base = engine.loadByName(QStringLiteral("base"));
    // Rendering the base alone must give its own A and not main's override, although main has just
    // been rendered with this context.
    QCOMPARE(base->render(&c), QStringLiteral("A"));
}

// "block" refers to the render of its block: a copy moved out of the block's scope works while the block renders
// and gives nothing once it has ended.
void TestLoaderTags::blockVariableEndsWithBlock()
{
    const QString scripts = QFINDTESTDATA("scripts");
    // Stops the test at once if the data directory is not found, before an empty path would be
    // added to the engine.
    QVERIFY(!scripts.isEmpty());
    Engine engine;
    // This test sets up its engine by hand, since it also needs the script directory, where the
    // outerscope library is looked up, and a default library beyond those setUpEngine provides.
    engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
    engine.addPluginPath(scripts);
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    auto loader = QSharedPointer<InMemoryTemplateLoader>::create();
    // The brackets after the block read the moved copy once its block has ended; the bar separates
    // its two values.
    loader->setTemplate(QStringLiteral("base"),
                        QStringLiteral("{% block a %}A{% endblock %}[{{ block.super }}|{{ block.name }}]"));
    loader->setTemplate(QStringLiteral("main"), QStringLiteral("{% extends \"base\" %}{% load outerscope %}"
                                                               "{% block a %}a{% toouter block %}{{ block.super }}"
                                                               "{{ block.name }}{% endblock %}"));
    engine.addTemplateLoader(loader);
    const Template t = engine.loadByName(QStringLiteral("main"));
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
    Context c;
    // Inside the block the parts are the literal a, the parent's A and the block name a. After it,
    // both values are empty, which leaves the bar alone in the brackets.
    QCOMPARE(t->render(&c), QStringLiteral("aAa[|]"));
    // A second render with the same context must not find the block variable that the first one
    // moved outwards.
    QCOMPARE(t->render(&c), QStringLiteral("aAa[|]"));
}

// Runs the tests with a core application and no GUI. The moc file is included after it because a
// class with Q_OBJECT defined in a source file needs its generated code in the same file.
QTEST_GUILESS_MAIN(TestLoaderTags)

#include "tst_loadertags.moc"
