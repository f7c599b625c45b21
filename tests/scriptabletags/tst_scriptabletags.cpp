// Script tag libraries: tables from script files, script tags and filters inside templates, the plug-in entry points.
#include "scriptabletags/scriptabletaglibrary.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/exception.h>
#include <quillet/filter.h>
#include <quillet/node.h>
#include <quillet/safestring.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>
#include <quillet/util.h>

#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPluginLoader>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtQml/QJSEngine>
#include <QtTest/QTest>

#include <memory>

using namespace Quillet;

namespace
{

// The row width of 24 has to hold the longest name plus its terminator: "quillet_defaultfilters"
// takes 22 + 1 = 23 bytes. A longer name needs a wider row, or the array does not compile.
const char defaultLibraryNames[][24] = {"quillet_defaulttags", "quillet_loadertags", "quillet_defaultfilters"};

// An engine that knows only the script libraries of the fixture directory.
std::unique_ptr<Engine> scriptEngine(const QString &pluginDir)
{
    // A new Engine starts with the standard libraries in its default list. Taking them out first
    // means the "load" tag that the templates use has to come from one of the two libraries added
    // below, so these tests run without the built standard plug-ins.
    auto engine = std::make_unique<Engine>();
    for (const char *name : defaultLibraryNames)
        engine->removeDefaultLibrary(QString::fromLatin1(name));
    engine->addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
    engine->addDefaultLibrary(QStringLiteral("testload"));
    engine->setPluginPaths({pluginDir});
    return engine;
}

// Truncation matters because some tests write the same file name once per data row, and a shorter
// script must not keep the tail of a longer one. The QFile closes when it goes out of scope, so
// the text is on disk before the caller hands the path to a library. A failed open records a test
// failure and leaves this helper only.
void writeFile(const QString &path, const QString &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content.toUtf8());
}

// Fills the context that the expected outputs of the data tables are written against; changing a
// value here changes those rows. The three objects are children of owner while the context holds
// plain pointers to them, so callers declare owner before the Context and keep it alive for as
// long as they render.
void fillContext(Context &c, QObject *owner)
{
    auto *first = new QObject(owner);
    first->setObjectName(QStringLiteral("first"));
    auto *second = new QObject(owner);
    second->setObjectName(QStringLiteral("second"));
    auto *single = new QObject(owner);
    single->setObjectName(QStringLiteral("single"));
    // The markup shows whether a result was escaped: it prints as "&lt;b&gt;Tom&lt;/b&gt;" when
    // treated as unsafe and as "<b>Tom</b>" when marked safe.
    c.insert(QStringLiteral("name"), QStringLiteral("<b>Tom</b>"));
    c.insert(QStringLiteral("count"), 42);
    c.insert(QStringLiteral("items"), QVariantList{QVariant::fromValue(first), QVariant::fromValue(second)});
    // Two types in one list, so that a filter has to receive each element with its own type: the
    // "list of values" row expects "number:1,string:a".
    c.insert(QStringLiteral("values"), QVariantList{1, QStringLiteral("a")});
    c.insert(QStringLiteral("obj"), single);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. Each test builds its own
// engine, library or plug-in loader; what they share is the fixture path and the temporary
// directory, where files written by one test stay for the next.
class TestScriptableTags : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void tables();
    void tablesOfSuccessiveFiles();
    void missingFile();
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row. The column names and types declared there must match the QFETCH lines of the test.
    void scriptErrors_data();
    void scriptErrors();

    void render_data();
    void render();
    void tagErrors_data();
    void tagErrors();
    void templateFromFile();
    void loadWithStandardLibraries();

    void errorPositionsInTemplates();
    void ownedObjectsCannotBeDestroyed_data();
    void ownedObjectsCannotBeDestroyed();
    void applicationObjectsSurvive();
    void scriptWrappersDestroyed_data();
    void scriptWrappersDestroyed();
    void scriptWrappersAreNotKept();
    void scriptObjectsGoWithTheirOwner_data();
    void scriptObjectsGoWithTheirOwner();
    void templateOutlivesEngine();

    void pluginEntryPoints();

private:
    // Set once in initTestCase() and read by the tests that build an engine.
    QString m_pluginDir;
    // Holds the scripts that tests write themselves; the directory is removed together with the
    // test object.
    QTemporaryDir m_tempDir;
};

// Runs before the other slots. A failure here makes Qt Test skip them, so a missing fixture
// directory shows up once instead of as a load error in each test.
void TestScriptableTags::initTestCase()
{
    m_pluginDir = QFINDTESTDATA("scripts");
    QVERIFY(!m_pluginDir.isEmpty());
    QVERIFY(m_tempDir.isValid());
}

void TestScriptableTags::tables()
{
    const QString path = m_tempDir.filePath(QStringLiteral("tables.qs"));
    // Three factories are registered under two tag names, 'two' being used twice, and the filter's
    // function is called lowerImpl while its filterName is 'lower'. The tables must therefore hold
    // the keys "one" and "two", and "lower". The last statement turns a visible Template result
    // into a script error, which would end the test with an exception.
    writeFile(path, QStringLiteral(
                        "function first() { return Node('N', 1); }\n"
                        "function second() { return Node('N', 2); }\n"
                        "function third() { return Node('N', 3); }\n"
                        "Library.addFactory('first', 'one');\n"
                        "Library.addFactory('second', 'two');\n"
                        "Library.addFactory('third', 'two');\n"
                        "function lowerImpl(input) { return 'x'; }\n"
                        "lowerImpl.filterName = 'lower';\n"
                        "Library.addFilter('lowerImpl');\n"
                        // No script node factory was handed an engine yet.
                        "if (typeof Template('a', 'b', null) !== 'undefined') throw 'Template without an engine';\n"));

    ScriptableTagLibrary library;
    // The tables hold plain pointers that belong to the caller, hence the qDeleteAll() calls at
    // the end.
    const auto factories = library.factoryTable(path);
    QCOMPARE(factories.keys().size(), 2);
    QVERIFY(factories.contains(QStringLiteral("one")));
    QVERIFY(factories.contains(QStringLiteral("two")));
    const auto filters = library.filterTable(path);
    QCOMPARE(filters.keys(), QStringList{QStringLiteral("lower")});

    // Each call hands out new objects.
    const auto again = library.factoryTable(path);
    QCOMPARE(again.size(), 2);
    // If both tables shared their factories, the two qDeleteAll() calls below would delete the
    // same objects twice.
    QVERIFY(again.value(QStringLiteral("one")) != factories.value(QStringLiteral("one")));
    qDeleteAll(again);
    qDeleteAll(factories);
    qDeleteAll(filters);
}

void TestScriptableTags::tablesOfSuccessiveFiles()
{
    const QString firstPath = m_tempDir.filePath(QStringLiteral("first.qs"));
    const QString secondPath = m_tempDir.filePath(QStringLiteral("second.qs"));
    writeFile(firstPath, QStringLiteral(
                             "function shared() { return Node('N'); }\n"
                             "Library.addFactory('shared', 'firsttag');\n"
                             "function f1(x) { return x; } f1.filterName = 'f1'; Library.addFilter('f1');\n"));
    // Uses a global of the first file; registers two filters under one name.
    writeFile(secondPath, QStringLiteral(
                              "Library.addFactory('shared', 'secondtag');\n"
                              "function f2(x) { return x; } f2.filterName = 'f2'; Library.addFilter('f2');\n"
                              "function f3(x) { return x; } f3.filterName = 'f2'; Library.addFilter('f3');\n"));

    ScriptableTagLibrary library;
    // The first file's factories and filters are deleted before the second file is read. Its
    // script global "shared" must still exist then, because the second file registers a factory by
    // that name without defining the function.
    qDeleteAll(library.factoryTable(firstPath));
    qDeleteAll(library.filterTable(firstPath));
    const auto factories = library.factoryTable(secondPath);
    const auto filters = library.filterTable(secondPath);
    // The library and its script engine are the same as for the first file, so this also checks
    // that "firsttag" is not carried over into the second table.
    QCOMPARE(factories.keys(), QStringList{QStringLiteral("secondtag")});
    // f2 and f3 both carry the filterName 'f2', so two registrations leave one entry; 'f1' from
    // the first file must be absent.
    QCOMPARE(filters.keys(), QStringList{QStringLiteral("f2")});
    qDeleteAll(factories);
    qDeleteAll(filters);
}

// A path that cannot be read yields empty tables and no exception. That differs from a file that
// is read but fails to run, which throws, as scriptErrors() checks.
void TestScriptableTags::missingFile()
{
    ScriptableTagLibrary library;
    const QString path = m_tempDir.filePath(QStringLiteral("nosuchfile.qs"));
    QVERIFY(library.factoryTable(path).isEmpty());
    QVERIFY(library.filterTable(path).isEmpty());
    // A directory cannot be read as a script.
    QVERIFY(library.factoryTable(m_tempDir.path()).isEmpty());
}

void TestScriptableTags::scriptErrors_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    // In the script file ("line:column", or "line" where only a syntax error tells the column), or empty for no
    // position.
    QTest::addColumn<QString>("position");

    // Lines and columns count from 1. In the second line, "  var = ;", two blanks, "var" and
    // another blank take columns 1 to 6, so the unexpected "=" stands at 2:7.
    QTest::newRow("syntax error") << QStringLiteral("var a;\n  var = ;")
                                  << QStringLiteral("SyntaxError: Expected token `identifier'") << u"2:7"_qs;
    QTest::newRow("thrown error") << QStringLiteral("\n\nthrow new Error('broken');") << QStringLiteral("Error: broken")
                                  << u"3"_qs;
    QTest::newRow("thrown string") << QStringLiteral("throw 'broken';") << QStringLiteral("broken") << u"1"_qs;
    QTest::newRow("undefined name") << QStringLiteral("Library.addFactory(noSuchName, 'x');")
                                    << QStringLiteral("ReferenceError: noSuchName is not defined") << u"1"_qs;
    QTest::newRow("Library.destroy()")
        << QStringLiteral("Library.destroy();")
        << QStringLiteral("Error: Invalid attempt to destroy() an indestructible object") << u"1"_qs;
    QTest::newRow("AbstractNodeFactory.destroy()")
        << QStringLiteral("AbstractNodeFactory.destroy();")
        << QStringLiteral("Error: Invalid attempt to destroy() an indestructible object") << u"1"_qs;
    QTest::newRow("internalQuilletFunctions.destroy()")
        << QStringLiteral("internalQuilletFunctions.destroy();")
        << QStringLiteral("Error: Invalid attempt to destroy() an indestructible object") << u"1"_qs;
    // A library error raised inside a wrapper keeps its own code and text.
    QTest::newRow("bad variable") << QStringLiteral("Variable('a.');")
                                  << QStringLiteral("Variable may not end with a dot: a.") << QString();
}

// Runs each broken script through both table functions of one library, then checks that this same
// library can still load and run a good script.
void TestScriptableTags::scriptErrors()
{
    QFETCH(QString, source);
    QFETCH(QString, message);
    QFETCH(QString, position);

    const QString path = m_tempDir.filePath(QStringLiteral("broken.qs"));
    writeFile(path, source);
    auto library = std::make_unique<ScriptableTagLibrary>();
    // Becomes null if the library is deleted, which is how a destroy() that wrongly succeeded on
    // the Library object would show.
    QPointer<ScriptableTagLibrary> guard(library.get());
    // Pass 0 calls factoryTable() and pass 1 filterTable(). Both must report the same error for
    // the same file, so a failure in the first call may not leave a state in which the second
    // quietly returns an empty table.
    for (int table = 0; table < 2; ++table) {
        try {
            if (table == 0)
                library->factoryTable(path);
            else
                library->filterTable(path);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.errorCode(), TagSyntaxError);
            QCOMPARE(e.message(), message);
            // The expected text is the script's path followed by the row's position, for example
            // path:2:7. A row without a position expects an empty string, with no path either.
            QCOMPARE(e.position().toString(), position.isEmpty() ? QString() : path + u':' + position);
        }
    }

    // Whatever the script tried to delete is still there and still works.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The posted deletions have just been delivered, so a delayed delete asked for by the script
    // would have taken effect by now.
    QVERIFY(guard);
    const QString goodPath = m_tempDir.filePath(QStringLiteral("good.qs"));
    // The filter calls mark_safe() and AbstractNodeFactory.smartSplit() on purpose, since they
    // depend on the globals that the earlier scripts tried to destroy. Splitting 'a b' gives 'a'
    // and 'b', and index 1 picks the "b" checked below.
    writeFile(goodPath, QStringLiteral("function g(x) { return mark_safe(AbstractNodeFactory.smartSplit('a b')[1]); }\n"
                                       "g.filterName = 'g'; Library.addFilter('g');\n"));
    const auto filters = library->filterTable(goodPath);
    QCOMPARE(filters.size(), 1);
    const QVariant result = filters.value(QStringLiteral("g"))->applyFilter(QVariant(), QVariant(), true);
    QCOMPARE(getSafeString(result).string(), QStringLiteral("b"));
    QVERIFY(getSafeString(result).isSafe());
    qDeleteAll(filters);
}

// Each row is a template body, to which render() adds the load tag, and its exact output with the
// context of fillContext(). The tags and filters named here are defined by the mylib script of the
// fixture directory, so a row and its script function have to change together.
void TestScriptableTags::render_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("output");

    // Tags.
    QTest::newRow("factory arguments") << QStringLiteral("{% echo x  \"y z\" %}") << QStringLiteral("echo x  \"y z\"|true|3");
    // The body renders to "hi 42" before it is put in capitals; the "!" stands after the end tag
    // and is left alone.
    QTest::newRow("body") << QStringLiteral("{% shout %}hi {{ count }}{% endshout %}!") << QStringLiteral("HI 42!");
    QTest::newRow("node list, in order, nodes only") << QStringLiteral("{% children %}a{{ count }}b{% endchildren %}")
                                                  << QStringLiteral("3:ba[]");
    // The third entry has no text because an empty text token lies between "}}" and "{%". The
    // closing "after" shows that normal parsing resumes behind the end tag.
    QTest::newRow("tokens") << QStringLiteral("{% tokens %}x{{ y }}{% endtokens %}after")
                            << QStringLiteral("number0:x,number1:y,number0:,number2:endtokensafter");
    // The text of the end tag has to match as a whole: "endskip x" does not stop the skipping, so
    // A and B are both dropped and only C is left.
    QTest::newRow("skipPast") << QStringLiteral("{% skip %}A{% endskip x %}B{% endskip %}C") << QStringLiteral("C");
    // The middle word is false for a string taken from the context and true for the literal in the
    // next row. The text itself arrives unescaped in both.
    QTest::newRow("variable of a string") << QStringLiteral("{% show name %}") << QStringLiteral("wrapper:false:<b>Tom</b>");
    QTest::newRow("variable of a literal") << QStringLiteral("{% show 'lit' %}") << QStringLiteral("wrapper:true:lit");
    QTest::newRow("variable of an int") << QStringLiteral("{% show count %}") << QStringLiteral("number:42");
    QTest::newRow("variable not found") << QStringLiteral("{% show nothing %}") << QStringLiteral("undefined:undefined");
    QTest::newRow("equal expressions") << QStringLiteral("{% same count 42 %}{% same count 41 %}") << QStringLiteral("yesno");
    // The 42 is the count set by fillContext(). render() runs the template twice on one context,
    // so a change to count that the tag left behind would show in the second output.
    QTest::newRow("context scopes") << QStringLiteral("{% scope %}") << QStringLiteral("7/42");
    QTest::newRow("script template") << QStringLiteral("{% tmpl %}") << QStringLiteral("3[&lt;b&gt;Tom&lt;/b&gt;]");
    // This row and the four after it share one rule: script code that fails or returns nothing
    // during rendering prints nothing for its tag, while the text around it still appears and the
    // template's error stays NoError. Failures while a tag is compiled are a different matter, see
    // tagErrors().
    QTest::newRow("render returns undefined") << QStringLiteral("a{% silent none %}b") << QStringLiteral("ab");
    QTest::newRow("render throws an error") << QStringLiteral("a{% silent error %}b") << QStringLiteral("ab");
    QTest::newRow("render throws a string") << QStringLiteral("a{% silent string %}b") << QStringLiteral("ab");
    QTest::newRow("render recurses") << QStringLiteral("a{% silent recurse %}b") << QStringLiteral("ab");
    QTest::newRow("constructor throws") << QStringLiteral("a{% broken %}b") << QStringLiteral("ab");
    // The three E: a parser wrapper kept past its tag is dead, and says so.
    QTest::newRow("wrappers misused")
        << QStringLiteral("{% misuse %}")
        << QStringLiteral("undefined,false,undefined,false,false,,null,null,,E,E,E,undefined");
    // What a render function inserts stays usable after the call, though its wrappers are gone.
    QTest::newRow("inserted resolved string") << QStringLiteral("{% setvar x name %}{{ x }}")
                                              << QStringLiteral("&lt;b&gt;Tom&lt;/b&gt;");
    // The output is not escaped, so the safe mark has to survive the trip through the context
    // along with the text.
    QTest::newRow("inserted safe string") << QStringLiteral("{% setsafe x %}{{ x }}") << QStringLiteral("<u>");
    // The first three values are wrappers that ended with the call that inserted them, so the
    // filter sees undefined. The last is the application's own object from fillContext(), which
    // the end of the call does not touch.
    QTest::newRow("inserted wrappers") << QStringLiteral("{% setwrapper x %}{{ x|describe }}")
                                       << QStringLiteral("undefined:undefined,undefined:undefined,undefined:undefined,object:single");

    // Filters.
    QTest::newRow("unsafe result") << QStringLiteral("{{ name|shout }}") << QStringLiteral("&lt;B&gt;TOM&lt;/B&gt;");
    QTest::newRow("mark_safe result") << QStringLiteral("{{ name|italic }}") << QStringLiteral("<i><b>Tom</b></i>");
    // Together with the next row this shows that a filter returning its input passes on the safe
    // mark as it was: the literal stays safe, the context's string stays unsafe.
    QTest::newRow("safe input returned") << QStringLiteral("{{ '<u>'|same }}") << QStringLiteral("<u>");
    QTest::newRow("unsafe input returned") << QStringLiteral("{{ name|same }}") << QStringLiteral("&lt;b&gt;Tom&lt;/b&gt;");
    QTest::newRow("isSafe true") << QStringLiteral("{{ '<u>'|trusted }}") << QStringLiteral("<u>");
    QTest::newRow("isSafe a string") << QStringLiteral("{{ '<u>'|untrusted }}") << QStringLiteral("&lt;u&gt;");
    QTest::newRow("mark_safe in place") << QStringLiteral("{{ name|marktwice }}") << QStringLiteral("<b>Tom</b>");
    QTest::newRow("list of objects") << QStringLiteral("{{ items|describe }}") << QStringLiteral("object:first,object:second");
    QTest::newRow("list of values") << QStringLiteral("{{ values|describe }}") << QStringLiteral("number:1,string:a");
    QTest::newRow("object") << QStringLiteral("{{ obj|describe }}") << QStringLiteral("object:single");
    QTest::newRow("safe string input") << QStringLiteral("{{ name|describe }}")
                                       << QStringLiteral("wrapper:&lt;b&gt;Tom&lt;/b&gt;");
    QTest::newRow("int input") << QStringLiteral("{{ count|describe }}") << QStringLiteral("number:42");
    QTest::newRow("literal argument") << QStringLiteral("{{ count|witharg:'x' }}") << QStringLiteral("42/wrapper:x");
    QTest::newRow("int argument") << QStringLiteral("{{ count|witharg:5 }}") << QStringLiteral("42/number:5");
    QTest::newRow("no argument") << QStringLiteral("{{ count|witharg }}") << QStringLiteral("42/undefined:undefined");
    // A number returned by a script filter prints as nothing, whereas the list of the next row is
    // printed. The brackets make the empty result visible.
    QTest::newRow("number result") << QStringLiteral("[{{ name|number }}]") << QStringLiteral("[]");
    // The list is first turned into the text [u'a', 1], which is not safe, so its quotes come out
    // as &#39;.
    QTest::newRow("list result") << QStringLiteral("{{ count|aslist }}") << QStringLiteral("[u&#39;a&#39;, 1]");
    // Safe strings in a returned list keep their text; the filter's other wrappers are gone with the call.
    QTest::newRow("list of wrappers result") << QStringLiteral("{{ name|wraplist }}")
                                             << QStringLiteral("[u&#39;&lt;i&gt;&#39;, u&#39;&lt;b&gt;Tom&lt;/b&gt;&#39;, ]");
    QTest::newRow("filter throws") << QStringLiteral("[{{ name|throwing }}]") << QStringLiteral("[]");
}

void TestScriptableTags::render()
{
    QFETCH(QString, content);
    QFETCH(QString, output);

    const auto engine = scriptEngine(m_pluginDir);
    const Template t = engine->newTemplate(QStringLiteral("{% load mylib %}") + content, QStringLiteral("t"));
    // The message is compared before the code, so that a failing row prints the reason and not
    // just a number.
    QCOMPARE(t->errorString(), QString());
    QCOMPARE(t->error(), NoError);

    QObject owner;
    Context c;
    fillContext(c, &owner);
    QCOMPARE(t->render(&c), output);
    QCOMPARE(t->error(), NoError);
    // Nodes keep no per-render state: a second render gives the same text.
    QCOMPARE(t->render(&c), output);
}

// Here the factory fails while the template is compiled. Unlike a failure during rendering, this
// sets the template's error code and message.
void TestScriptableTags::tagErrors_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    const auto notANode = [](const char *tag) {
        return QStringLiteral("Script factory of tag %1 did not return a node, line 0, t").arg(QLatin1String(tag));
    };
    QTest::newRow("undefined") << QStringLiteral("{% undefinedresult %}") << int(TagSyntaxError) << notANode("undefinedresult");
    QTest::newRow("plain object") << QStringLiteral("{% objectresult %}") << int(TagSyntaxError) << notANode("objectresult");
    QTest::newRow("other wrapped object") << QStringLiteral("{% libraryresult %}") << int(TagSyntaxError)
                                          << notANode("libraryresult");
    // The first tag compiles; the second gets the same node back from the script and must be
    // refused, since a node handed out twice would have two owners.
    QTest::newRow("node of an earlier tag") << QStringLiteral("{% reused %}{% reused %}") << int(TagSyntaxError)
                                            << notANode("reused");
    QTest::newRow("thrown error") << QStringLiteral("{% throwing %}") << int(TagSyntaxError)
                                  << QStringLiteral("Error: bad tag, line 0, t");
    QTest::newRow("thrown string") << QStringLiteral("{% throwingstring %}") << int(TagSyntaxError)
                                   << QStringLiteral("bad tag, line 0, t");
    QTest::newRow("recursion") << QStringLiteral("{% recursive %}") << int(TagSyntaxError)
                               << QStringLiteral("RangeError: Maximum call stack size exceeded., line 0, t");
    // The other rows load the same library without trouble, so a factory registered for a missing
    // function does not stop the load. It fails when its tag is first used.
    QTest::newRow("no such factory function") << QStringLiteral("{% ghost %}") << int(TagSyntaxError)
                                              << QStringLiteral("TypeError: Cannot call method 'apply' of undefined, line 0, t");
    // A parser error inside the factory keeps its code.
    QTest::newRow("unclosed body") << QStringLiteral("{% unclosed %}") << int(UnclosedBlockTagError)
                                   << QStringLiteral("Unclosed tag in template t. Expected one of: (endunclosed), line 0, t");
    // The error crosses the script engine on its way out of the body and still names one place.
    QTest::newRow("error in a script tag's body")
        << QStringLiteral("{% shout %}{% shout %}\n{{ x|nosuch }}{% endshout %}{% endshout %}") << int(UnknownFilterError)
        << QStringLiteral("Unknown filter: nosuch, line 1, t");
    QTest::newRow("unknown library") << QStringLiteral("{% load nosuchlib %}") << int(TagSyntaxError)
                                     << QStringLiteral("Plugin library 'nosuchlib' not found., line 0, t");
}

// Puts the load tag on the same line as the row's content, so line numbers in the expected
// messages count from the start of the content.
void TestScriptableTags::tagErrors()
{
    QFETCH(QString, content);
    QFETCH(int, code);
    QFETCH(QString, message);

    const auto engine = scriptEngine(m_pluginDir);
    // The pattern accepts any warning that is not empty. Qt Test fails the test if the announced
    // message never arrives, so this also demands that a compile error is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    const Template t = engine->newTemplate(QStringLiteral("{% load mylib %}") + content, QStringLiteral("t"));
    QCOMPARE(t->errorString(), message);
    QCOMPARE(int(t->error()), code);
}

void TestScriptableTags::templateFromFile()
{
    const auto engine = scriptEngine(m_pluginDir);
    auto loader = QSharedPointer<FileSystemTemplateLoader>::create();
    loader->setTemplateDirs({QFINDTESTDATA("templates")});
    engine->addTemplateLoader(loader);

    const Template t = engine->loadByName(QStringLiteral("page.html"));
    QCOMPARE(t->errorString(), QString());
    QObject owner;
    Context c;
    fillContext(c, &owner);
    // The capitals in the first entities, "&LT;", show a body that was escaped and then put in
    // capitals by the shout tag. The later "&lt;B&gt;" comes from the shout filter, whose result
    // is escaped afterwards.
    QCOMPARE(t->render(&c), QStringLiteral("HELLO &LT;B&GT;TOM&LT;/B&GT; <i><b>Tom</b></i> &lt;B&gt;TOM&lt;/B&gt; "
                                           "object:first,object:second\n"));
}

void TestScriptableTags::loadWithStandardLibraries()
{
    // The standard "load" tag, with the plug-ins of this build.
    const QString standardTags = QStringLiteral(QUILLET_BUILD_LIB_DIR "/orbit6/quillet/quillet_defaulttags.so");
    // The path is that of a separately built plug-in; without it there is no "load" tag for this
    // test, so it is skipped and not failed.
    if (!QFile::exists(standardTags))
        QSKIP("the standard tag library is not built");
    Engine engine;
    // quillet_defaulttags stays in the default list, in contrast to scriptEngine(), because it
    // supplies the "load" tag under test.
    engine.removeDefaultLibrary(QStringLiteral("quillet_loadertags"));
    engine.removeDefaultLibrary(QStringLiteral("quillet_defaultfilters"));
    engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
    // The fixture directory supplies mylib and the build directory the standard tags.
    engine.setPluginPaths({m_pluginDir, QStringLiteral(QUILLET_BUILD_LIB_DIR)});
    const Template t = engine.newTemplate(QStringLiteral("{% load mylib %}{{ 'a'|shout }}{% shout %}b{% endshout %}"),
                                          QStringLiteral("t"));
    QCOMPARE(t->errorString(), QString());
    Context c;
    QCOMPARE(t->render(&c), QStringLiteral("AB"));
}

// A script error points into the script, with the tag that loaded or ran it as the first step.
void TestScriptableTags::errorPositionsInTemplates()
{
    const QString standardTags = QStringLiteral(QUILLET_BUILD_LIB_DIR "/orbit6/quillet/quillet_defaulttags.so");
    if (!QFile::exists(standardTags))
        QSKIP("the standard tag library is not built");
    // Libraries are looked up in an orbit6/quillet folder below a plug-in path, so the files go
    // there while setPluginPaths() below gets only the "positions" directory.
    const QString dir = m_tempDir.filePath(QStringLiteral("positions/orbit6/quillet"));
    QVERIFY(QDir().mkpath(dir));
    writeFile(dir + u"/brokenlib.qs"_qs, QStringLiteral("var a = 1;\nvar = ;\n"));
    writeFile(dir + u"/throwinglib.qs"_qs, QStringLiteral("function f(content, parser) {\n  throw new Error('no');\n}\n"
                                                          "Library.addFactory('f', 'boom');\n"));
    Engine engine;
    engine.removeDefaultLibrary(QStringLiteral("quillet_loadertags"));
    engine.removeDefaultLibrary(QStringLiteral("quillet_defaultfilters"));
    engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
    // Three places are needed: the scripts just written, the fixture directory for the mylib of
    // the last template, and the build directory for the standard tags.
    engine.setPluginPaths({m_tempDir.filePath(QStringLiteral("positions")), m_pluginDir, QStringLiteral(QUILLET_BUILD_LIB_DIR)});
    // Switches off the warnings of the failing compilations below. The rules are reset at the end,
    // because later tests wait for such warnings with ignoreMessage() and a filtered message would
    // never reach them.
    QLoggingCategory::setFilterRules(QStringLiteral("orbit.quillet.warning=false"));

    const Template loaded = engine.newTemplate(QStringLiteral("x\n  {% load brokenlib %}"), QStringLiteral("t"));
    // The script's second line is "var = ;", with the "=" in column 5. The chain then names the
    // load tag, which follows two blanks on the template's second line, hence t:2:3.
    QCOMPARE(loaded->errorPosition().toString(), dir + u"/brokenlib.qs:2:5"_qs);
    QCOMPARE(loaded->errorPosition().chain().size(), 1);
    QCOMPARE(loaded->errorPosition().chain().constFirst().toString(), u"loaded by t:2:3"_qs);

    const Template ran = engine.newTemplate(QStringLiteral("{% load throwinglib %}\n{% if 1 %}{% boom %}{% endif %}"),
                                            QStringLiteral("u"));
    QCOMPARE(ran->errorString(), u"Error: no, line 1, u"_qs);
    QCOMPARE(ran->errorPosition().toString(), dir + u"/throwinglib.qs:2"_qs);
    QCOMPARE(ran->errorPosition().chain().size(), 1);
    QCOMPARE(ran->errorPosition().chain().constFirst().toString(), u"called from u:2:11"_qs);

    // An error in the body a script tag parses passes through the script engine with its position.
    const Template body = engine.newTemplate(QStringLiteral("{% load mylib %}\n{% shout %}\n {{ x|nosuch }}{% endshout %}"),
                                             QStringLiteral("v"));
    QCOMPARE(body->error(), UnknownFilterError);
    // The fault is in the template's own third line after one blank, so the position is v:3:2. The
    // chain is empty, since no script file is involved in the error, although a script factory
    // called the parser.
    QCOMPARE(body->errorPosition().toString(), u"v:3:2"_qs);
    QVERIFY(body->errorPosition().chain().isEmpty());
    QLoggingCategory::setFilterRules(QString());
}

// The column "compiles" is false where the refused destroy() makes the factory fail and with it
// the compilation. Where it is true, the template compiles and the tag prints nothing.
void TestScriptableTags::ownedObjectsCannotBeDestroyed_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("compiles");

    QTest::newRow("library") << QStringLiteral("library") << false;
    QTest::newRow("factory global") << QStringLiteral("factory") << false;
    QTest::newRow("functions object") << QStringLiteral("functions") << false;
    QTest::newRow("node held by a template") << QStringLiteral("node") << true;
    QTest::newRow("render context") << QStringLiteral("context") << true;
}

void TestScriptableTags::ownedObjectsCannotBeDestroyed()
{
    QFETCH(QString, what);
    QFETCH(bool, compiles);

    const auto engine = scriptEngine(m_pluginDir);
    // Announced for the failing rows only, because an expected warning that never comes is itself
    // a test failure.
    if (!compiles)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    const Template t = engine->newTemplate(QStringLiteral("{% load mylib %}a{% destroy %1 %}b").arg(what),
                                           QStringLiteral("t"));
    if (!compiles) {
        QCOMPARE(t->error(), TagSyntaxError);
        QCOMPARE(t->errorString(),
                 QStringLiteral("Error: Invalid attempt to destroy() an indestructible object, line 0, t"));
    } else {
        QCOMPARE(t->error(), NoError);
        Context c;
        QCOMPARE(t->render(&c), QStringLiteral("ab"));
    }

    // Nothing was scheduled for deletion: the library still compiles and renders.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Uses the same engine as the first template, so the library, its factory global and its
    // functions have to be intact after the pending deletions were carried out.
    const Template again = engine->newTemplate(QStringLiteral("{% load mylib %}{% shout %}x{% endshout %}"),
                                               QStringLiteral("again"));
    QCOMPARE(again->errorString(), QString());
    Context c;
    QCOMPARE(again->render(&c), QStringLiteral("X"));
    // A template that failed to compile renders to an empty string; one that compiled must still
    // give its text after the deletions.
    QCOMPARE(t->render(&c), compiles ? QStringLiteral("ab") : QString());
}

void TestScriptableTags::applicationObjectsSurvive()
{
    // Parentless objects of the application reach scripts through the
    // context: scripts must not be able to take them over.
    const auto engine = scriptEngine(m_pluginDir);
    const Template t = engine->newTemplate(
        QStringLiteral("{% load mylib %}[{{ obj|destroying }}][{{ items|destroying }}]{% destroy object %}"),
        QStringLiteral("t"));
    QCOMPARE(t->errorString(), QString());

    // Both objects belong to these unique_ptrs and have no parent. If a script managed to delete
    // one, the QPointer would become null and the unique_ptr would later delete the object a
    // second time.
    auto object = std::make_unique<QObject>();
    auto listed = std::make_unique<QObject>();
    QPointer<QObject> objectGuard(object.get());
    QPointer<QObject> listedGuard(listed.get());
    Context c;
    c.insert(QStringLiteral("obj"), object.get());
    c.insert(QStringLiteral("items"), QVariantList{QVariant::fromValue(listed.get())});
    // Both filters fail on their destroy attempt and leave the brackets empty, and the tag prints
    // nothing.
    QCOMPARE(t->render(&c), QStringLiteral("[][]"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(objectGuard);
    QVERIFY(listedGuard);
}

void TestScriptableTags::scriptWrappersDestroyed_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("output");

    // The parser wrapper and resolved values belong to the script, which may destroy() them.
    QTest::newRow("parser wrapper") << QStringLiteral("a{% destroy parser %}b") << QStringLiteral("asurvivedb");
    QTest::newRow("resolved string") << QStringLiteral("a{% destroy safestring %}b") << QStringLiteral("asurvivedb");
    // A filter's input and argument live for the call: destroy() fails, and so does the filter.
    QTest::newRow("filter input") << QStringLiteral("[{{ name|destroying }}]") << QStringLiteral("[]");
    QTest::newRow("filter input and argument returned")
        << QStringLiteral("[{{ name|destroyreturn:name }}]") << QStringLiteral("[]");
    // A template keeps only its own nodes: those of a template the script destroyed would dangle.
    QTest::newRow("nodes of another template") << QStringLiteral("{% adopt %}") << QStringLiteral("[ownown]");
}

// Delivers the pending deletions after compiling and again between the two renders. Whatever a
// script destroyed is then really gone before the nodes are used, and the output must still be the
// same.
void TestScriptableTags::scriptWrappersDestroyed()
{
    QFETCH(QString, content);
    QFETCH(QString, output);

    const auto engine = scriptEngine(m_pluginDir);
    const Template t = engine->newTemplate(QStringLiteral("{% load mylib %}") + content, QStringLiteral("t"));
    QCOMPARE(t->errorString(), QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QObject owner;
    Context c;
    fillContext(c, &owner);
    QCOMPARE(t->render(&c), output);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(t->render(&c), output);
}

// Compares the number of objects below the engine after two equal rounds of work. One object left
// behind in the second round is enough to fail.
void TestScriptableTags::scriptWrappersAreNotKept()
{
    // Each filter call, resolve(), mark_safe() and tag compilation makes wrappers; none may stay behind as
    // children of the engine's objects, or memory grows with every render.
    const auto engine = scriptEngine(m_pluginDir);
    const QString text = QStringLiteral("{% load mylib %}{{ name|same }}{{ name|witharg:name }}{{ name|italic }}"
                                        "{% show name %}{% shout %}x{% endshout %}");
    const auto compileAndRender = [&engine, &text] {
        for (int i = 0; i < 50; ++i) {
            const Template t = engine->newTemplate(text, QStringLiteral("t"));
            QObject owner;
            Context c;
            fillContext(c, &owner);
            for (int r = 0; r < 4; ++r)
                QVERIFY(!t->render(&c).isEmpty());
        }
        // Objects waiting for a deferred delete still count as children, so they have to be
        // removed before the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The first round is for warming up: what is created once and then kept, such as the loaded
    // library, must exist before the reference count is taken.
    compileAndRender();
    const qsizetype before = engine->findChildren<QObject *>().size();
    compileAndRender();
    QCOMPARE(engine->findChildren<QObject *>().size(), before);
}

// liveWithTemplate is the number of objects from the script's "tracked" list that are still alive
// while one compiled template is held. It is 0 for what belongs to a single call and 5 for what
// the factory made for its node.
void TestScriptableTags::scriptObjectsGoWithTheirOwner_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("compiles");
    QTest::addColumn<int>("liveWithTemplate");

    QTest::newRow("parser wrapper") << QStringLiteral("{% track parser %}") << true << 0;
    QTest::newRow("made by a factory") << QStringLiteral("{% track factory %}") << true << 5;
    QTest::newRow("made by a failing factory") << QStringLiteral("{% track failing %}") << false << 0;
    QTest::newRow("made by a nested factory") << QStringLiteral("{% shout %}{% track factory %}{% endshout %}") << true
                                              << 5;
    QTest::newRow("made while rendering") << QStringLiteral("{% track render %}") << true << 0;
    QTest::newRow("made by a filter") << QStringLiteral("{{ name|track }}") << true << 0;
}

void TestScriptableTags::scriptObjectsGoWithTheirOwner()
{
    // Without an event loop (none runs here) a deferred delete never happens: what scripts make must go
    // with the call or the node that made it, even while a script still refers to it.
    QFETCH(QString, content);
    QFETCH(bool, compiles);
    QFETCH(int, liveWithTemplate);

    const auto engine = scriptEngine(m_pluginDir);
    const QString text = QStringLiteral("{% load mylib %}") + content;
    QObject owner;
    Context c;
    fillContext(c, &owner);
    // The warning has to be announced anew for each compilation, since one ignoreMessage() call
    // covers a single message.
    const auto compile = [&] {
        if (!compiles)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
        return engine->newTemplate(text, QStringLiteral("t"));
    };
    constexpr int compilations = 50;
    for (int i = 0; i < compilations; ++i) {
        // The template ends with each pass of the loop and takes its nodes along, so none of their
        // objects may be alive when the count is taken below.
        const Template t = compile();
        QCOMPARE(t->error() == NoError, compiles);
        t->render(&c);
    }

    // Reaches the script engine as a child of the Engine, which gives the test access to the
    // globals that mylib fills.
    auto *js = engine->findChild<QJSEngine *>();
    QVERIFY(js);
    // The script's list keeps its entries after the C++ objects are gone. toQObject() then returns
    // null, so counting the entries that are not null gives the living objects.
    const auto liveObjects = [js] {
        const QJSValue tracked = js->globalObject().property(QStringLiteral("tracked"));
        int live = 0;
        for (quint32 i = 0, length = tracked.property(QStringLiteral("length")).toUInt(); i < length; ++i)
            live += tracked.property(i).toQObject() != nullptr;
        return live;
    };
    // Guards the next check against passing for the wrong reason: with an empty list the count
    // would be 0 as well. Each of the 50 compilations must have recorded at least one object.
    QVERIFY(js->globalObject().property(QStringLiteral("tracked")).property(QStringLiteral("length")).toInt()
            >= compilations);
    QCOMPARE(liveObjects(), 0);
    // Scripts that kept them find dead wrappers, whose methods fail.
    QVERIFY(js->evaluate(QStringLiteral("tracked.every(function (o) {\n"
                                        "  try { o.deleteLater(); return false; } catch (e) { return true; }\n"
                                        "})"))
                .toBool());

    // What a factory made lives as long as its node.
    const Template kept = compile();
    kept->render(&c);
    // The earlier objects were found dead above, so the count is that of "kept" alone, which has
    // to stay in scope until here.
    QCOMPARE(liveObjects(), liveWithTemplate);
}

// Destroys the engine while a template made by it is still in use, and lets the template go last,
// at the end of the function.
void TestScriptableTags::templateOutlivesEngine()
{
    auto engine = scriptEngine(m_pluginDir);
    // The tracked node holds objects that its factory made; they go with the template, after the script engine.
    const Template t = engine->newTemplate(
        QStringLiteral("{% load mylib %}a{% shout %}b{% endshout %}{{ 'c'|shout }}{% track factory %}d"),
        QStringLiteral("t"));
    QCOMPARE(t->errorString(), QString());
    Context c;
    // The parts are the plain "a", "b" in capitals from the tag, "c" in capitals from the filter,
    // "factory" from the track tag and the plain "d".
    QCOMPARE(t->render(&c), QStringLiteral("aBCfactoryd"));

    // The script engine goes with the Engine; its tags and filters fall silent.
    engine.reset();
    // Only the plain text is left. The nodes and filters must notice that the script engine has
    // gone and print nothing, not call into it.
    QCOMPARE(t->render(&c), QStringLiteral("ad"));
}

// Loads the shared library as a plug-in and checks what a plug-in loader relies on: the metadata,
// the interface casts and the life of the root instance.
void TestScriptableTags::pluginEntryPoints()
{
    const QString path = QStringLiteral(QUILLET_BUILD_LIB_DIR "/libQuillet.so");
    QPluginLoader loader(path);
    const QJsonObject metaData = loader.metaData();
    QCOMPARE(metaData.value(QLatin1String("IID")).toString(), QStringLiteral("org.quillet.Quillet.TagLibraryInterface"));
    // The metadata holds the class name without its namespace, while the meta-object checked
    // further down gives the full "Quillet::ScriptableTagLibrary".
    QCOMPARE(metaData.value(QLatin1String("className")).toString(), QStringLiteral("ScriptableTagLibrary"));

    QObject *instance = loader.instance();
    QVERIFY2(instance, qPrintable(loader.errorString()));
    QVERIFY(qobject_cast<TagLibraryInterface *>(instance));
    QCOMPARE(instance->metaObject()->className(), "Quillet::ScriptableTagLibrary");
    // The cast has to work by the plain interface name and by the interface identifier;
    // qobject_cast above relies on the latter.
    QVERIFY(instance->qt_metacast("TagLibraryInterface"));
    QVERIFY(instance->qt_metacast(QuilletTagLibraryInterface_iid));
    // No parent means that nothing else will delete the instance, which lets the test do so itself
    // below.
    QVERIFY(!instance->parent());

    // One instance per process, renewed once it was deleted.
    QPluginLoader other(path);
    // A second loader for the same file must return the same object, so deleting it once is enough
    // for both loaders.
    QCOMPARE(other.instance(), instance);
    delete instance;
    // The instance was deleted while the library stayed loaded, so this call must create a new
    // object and not return the old pointer.
    QObject *renewed = loader.instance();
    QVERIFY(renewed);
    QVERIFY(qobject_cast<TagLibraryInterface *>(renewed));
    delete renewed;
}

// Supplies a main() with a QCoreApplication and no GUI. It starts no event loop of its own, which
// is why tests deliver deferred deletions through sendPostedEvents(). The class is declared in a
// source file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestScriptableTags)
#include "tst_scriptabletags.moc"
