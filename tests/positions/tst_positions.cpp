// Error positions: token columns, and the place and chain of compile and render errors across templates.
#include "core/lexer_p.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/errorposition.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

using namespace Quillet;

// Runs small templates and token streams and checks the places at which errors are reported. The
// token test feeds text straight to the lexer, while the error tests put a hash of template names
// and sources into an in-memory loader, load one by name, render it if it compiled, and compare
// the error position. makeEngine() replaces the engine kept in the test object, so its pointer is
// good only until the next call. The hash is declared as a metatype so that it can be a column of
// a test table.
typedef QHash<QString, QString> Templates;
Q_DECLARE_METATYPE(Templates)

namespace
{

// "name:line:column" followed by " <kind> name:line:column" per step of the chain.
QString describe(const ErrorPosition &p)
{
    QString text = p.toString();
    const QList<ErrorPosition::Step> chain = p.chain();
    // Steps run from the innermost include or parent outwards, each behind one space; with an
    // empty chain the result is just the place itself, as in "t:2:3".
    for (const ErrorPosition::Step &step : chain)
        text += u' ' + step.toString();
    return text;
}

} // namespace

class TestPositions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void tokenColumns_data();
    void tokenColumns();
    void errorPositions_data();
    void errorPositions();
    void positionIsCleared();

private:
    // The returned pointer is borrowed from m_engine and dangles after the next call.
    Engine *makeEngine(const Templates &templates);
    std::unique_ptr<Engine> m_engine;
};

void TestPositions::initTestCase()
{
    // Not-found and compile messages are logged as warnings; the positions are what is under test.
    QLoggingCategory::setFilterRules(QStringLiteral("orbit.quillet.warning=false"));
}

Engine *TestPositions::makeEngine(const Templates &templates)
{
    // Assigning destroys the engine of the previous row, so no templates or loaders carry over
    // between rows.
    m_engine = std::make_unique<Engine>();
    m_engine->addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    auto loader = QSharedPointer<InMemoryTemplateLoader>::create();
    for (auto it = templates.cbegin(); it != templates.cend(); ++it)
        loader->setTemplate(it.key(), it.value());
    m_engine->addTemplateLoader(loader);
    return m_engine.get();
}

void TestPositions::tokenColumns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("smartTrim");
    // "line:column" of each tag token (0-based line as tokens carry it).
    QTest::addColumn<QStringList>("tags");

    // Columns count from 1 while lines count from 0, so a tag at the very start is 0:1.
    QTest::newRow("first") << QStringLiteral("{{ a }}") << false << QStringList{u"0:1"_qs};
    QTest::newRow("adjacent") << QStringLiteral("{{ a }}{% if b %}{{c}}") << false
                              << QStringList{u"0:1"_qs, u"0:8"_qs, u"0:18"_qs};
    QTest::newRow("second line") << QStringLiteral("ab\n  {{ a }} {{ b }}") << false
                                 << QStringList{u"1:3"_qs, u"1:11"_qs};
    QTest::newRow("tab counts one") << QStringLiteral("\t\t{{ a }}") << false << QStringList{u"0:3"_qs};
    // The carriage return belongs to the line it ends, so the tag after it starts at column 1
    // again.
    QTest::newRow("CRLF") << QStringLiteral("x\r\n{{ a }}\r\n {{ b }}") << false
                          << QStringList{u"1:1"_qs, u"2:2"_qs};
    QTest::newRow("two-byte characters") << QString::fromUtf8("\xc3\xa9\xc3\xa9{{ a }}") << false
                                         << QStringList{u"0:3"_qs};
    // A character stored as a surrogate pair counts once: emoji 1, x 2, tag 3 to 9, emoji 10, tag
    // 11. Counting QChars would give 4 and 13.
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xf0\x9f\x98\x80x{{ a }}\xf0\x9f\x98\x80{{ b }}") << false
                                     << QStringList{u"0:3"_qs, u"0:11"_qs};
    // The first tag is never closed on its line and yields no tag token; the lone brace and the
    // space put the next at column 3.
    QTest::newRow("after a broken tag") << QStringLiteral("{{ a\n{ {{ b }}") << false << QStringList{u"1:3"_qs};
    // Trimming the white space around block tags must not shift positions: the first tag keeps
    // column 3, counted with the two spaces before it.
    QTest::newRow("smart trim") << QStringLiteral("a\n  {% if x %}\n{{ y }}\n{% endif %}") << true
                                << QStringList{u"1:3"_qs, u"2:1"_qs, u"3:1"_qs};
}

void TestPositions::tokenColumns()
{
    QFETCH(QString, text);
    QFETCH(bool, smartTrim);
    QFETCH(QStringList, tags);

    QStringList found;
    const QList<Token> tokens = Lexer(text).tokenize(smartTrim);
    for (const Token &token : tokens) {
        if (token.tokenType != TextToken)
            found.append(QStringLiteral("%1:%2").arg(token.lineNumber).arg(token.columnNumber));
    }
    QCOMPARE(found, tags);
}

void TestPositions::errorPositions_data()
{
    QTest::addColumn<Templates>("templates");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    // Lines in these positions count from 1, unlike those of the tokens above, so a tag that opens
    // a template is at 1:1.
    QTest::addColumn<QString>("position");

    // Wraps a source as the single template t; decoding from UTF-8 turns the byte escapes of the
    // rows into characters.
    const auto one = [](const char *text) { return Templates{{u"t"_qs, QString::fromUtf8(text)}}; };

    // Compiling.
    QTest::newRow("unknown tag") << one("ab\n  {% nosuch %}") << u"t"_qs << int(InvalidBlockTagError) << u"t:2:3"_qs;
    QTest::newRow("stray closing tag") << one("{% if a %}{% endif %}\n{% endif %}") << u"t"_qs
                                       << int(InvalidBlockTagError) << u"t:2:1"_qs;
    QTest::newRow("wrong closing tag inside a body") << one("{% if a %}\n {% endfor %}{% endif %}") << u"t"_qs
                                                     << int(InvalidBlockTagError) << u"t:2:2"_qs;
    QTest::newRow("unclosed: innermost opening tag")
        << one("{% if a %}\n\t{% for x in y %}\n\t\t{% if b %}{% endif %}") << u"t"_qs << int(UnclosedBlockTagError)
        << u"t:2:2"_qs;
    QTest::newRow("closing tag with arguments") << one("{% if a %}\n{% endif a %}") << u"t"_qs
                                                << int(TagSyntaxError) << u"t:2:1"_qs;
    QTest::newRow("empty variable") << one("x {{ }}") << u"t"_qs << int(EmptyVariableError) << u"t:1:3"_qs;
    QTest::newRow("empty block tag") << one("x\r\n y{% %}") << u"t"_qs << int(EmptyBlockTagError) << u"t:2:3"_qs;
    QTest::newRow("unknown filter after multi-byte text")
        << one("\xc3\xa9\xf0\x9f\x98\x80 {{ a|nosuch }}") << u"t"_qs << int(UnknownFilterError) << u"t:1:4"_qs;
    QTest::newRow("bad tag inside a body") << one("{% for x in y %}\n  {% for %}{% endfor %}{% endfor %}")
                                           << u"t"_qs << int(TagSyntaxError) << u"t:2:3"_qs;
    QTest::newRow("bad filter inside a body") << one("{% if a %}\n  {{ a|nosuch }}{% endif %}") << u"t"_qs
                                              << int(UnknownFilterError) << u"t:2:3"_qs;

    // Rendering: the innermost tag whose render threw, after text of every width.
    QTest::newRow("render error in a body")
        << one("\xc3\xa9\n{% for x in y %}\r\n\t\xf0\x9f\x98\x80 {% range big as i %}{% endrange %}{% endfor %}") << u"t"_qs
        << int(TagSyntaxError) << u"t:3:4"_qs;
    // Rendering, across templates.
    QTest::newRow("include not found") << one("ab\n {% include \"missing\" %}") << u"t"_qs << int(TagSyntaxError)
                                       << u"t:2:2"_qs;
    QTest::newRow("error in an included template")
        << Templates{{u"page"_qs, u"x\n  {% include \"inc\" %}"_qs}, {u"inc"_qs, u"{% include \"missing\" %}"_qs}}
        << u"page"_qs << int(TagSyntaxError) << u"inc:1:1 included from page:2:3"_qs;
    // The page reports the error code of the broken template, not one for the include tag itself.
    QTest::newRow("compile error in an included template")
        << Templates{{u"page"_qs, u"{% include \"inc\" %}"_qs}, {u"inc"_qs, u"\n\n   {% nosuch %}"_qs}} << u"page"_qs
        << int(InvalidBlockTagError) << u"inc:3:4 included from page:1:1"_qs;
    QTest::newRow("error in a parent")
        << Templates{{u"child"_qs, u"{% extends \"base\" %}{% block b %}{% endblock %}"_qs},
                     {u"base"_qs, u"{% block b %}{% endblock %}\n{% include \"missing\" %}"_qs}}
        << u"child"_qs << int(TagSyntaxError) << u"base:2:1 extended by child:1:1"_qs;
    // The block is rendered in the place the base gives it, but the failing tag stands in the
    // child's own source, so no step is added.
    QTest::newRow("error in a child's block")
        << Templates{{u"child"_qs, u"{% extends \"base\" %}\n{% block b %}\n  {% include \"missing\" %}{% endblock %}"_qs},
                     {u"base"_qs, u"<{% block b %}{% endblock %}>"_qs}}
        << u"child"_qs << int(TagSyntaxError) << u"child:3:3"_qs;
    // The parents play no part in the chain, as the include stands in the child; the variable tag
    // takes seven columns, which puts the failing tag at 8.
    QTest::newRow("include inside a child's block, parent of a parent")
        << Templates{{u"child"_qs, u"{% extends \"mid\" %}{% block b %}\n {% include \"inc\" %}{% endblock %}"_qs},
                     {u"mid"_qs, u"{% extends \"base\" %}"_qs},
                     {u"base"_qs, u"{% block b %}{% endblock %}"_qs},
                     {u"inc"_qs, u"{{ a }}{% include \"missing\" %}"_qs}}
        << u"child"_qs << int(TagSyntaxError) << u"inc:1:8 included from child:2:2"_qs;
    QTest::newRow("parent of a parent")
        << Templates{{u"child"_qs, u"{% extends \"mid\" %}"_qs},
                     {u"mid"_qs, u"{% extends \"base\" %}"_qs},
                     {u"base"_qs, u"{% include \"missing\" %}"_qs}}
        << u"child"_qs << int(TagSyntaxError) << u"base:1:1 extended by mid:1:1 extended by child:1:1"_qs;
}

void TestPositions::errorPositions()
{
    QFETCH(Templates, templates);
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, position);

    Engine *engine = makeEngine(templates);
    const Template t = engine->loadByName(name);
    // y has one item so that loop bodies run, a is true so that if bodies do, and big is a count
    // that the range tag refuses at render time.
    Context c(QVariantHash{{u"y"_qs, QVariantList{1}}, {u"a"_qs, 1}, {u"big"_qs, 30000000}});
    // A template that failed to compile is not rendered, so the code compared below is the compile
    // error; otherwise it is what rendering left.
    if (t->error() == NoError)
        t->render(&c);
    QCOMPARE(int(t->error()), code);
    QCOMPARE(describe(t->errorPosition()), position);
}

// A failed render records its position and the next good one clears it; the names come from JSON data.
void TestPositions::positionIsCleared()
{
    // The for tag takes 20 columns, which puts the include at 21.
    Engine *engine = makeEngine(Templates{{u"t"_qs, u"{% for n in names %}{% include n %}{% endfor %}"_qs},
                                          {u"ok"_qs, u"fine"_qs}});
    const Template t = engine->loadByName(u"t"_qs);
    Context bad(QJsonDocument::fromJson(R"({"names": ["ok", "missing"]})").object().toVariantHash());
    // Output made before the failure is kept: the first pass includes ok, the second fails and
    // adds nothing.
    QCOMPARE(t->render(&bad), u"fine"_qs);
    QCOMPARE(t->errorPosition().toString(), u"t:1:21"_qs);
    Context good(QVariantHash{{u"names"_qs, QStringList{u"ok"_qs}}});
    QCOMPARE(t->render(&good), u"fine"_qs);
    QVERIFY(!t->errorPosition().isValid());
}

QTEST_MAIN(TestPositions)
#include "tst_positions.moc"
