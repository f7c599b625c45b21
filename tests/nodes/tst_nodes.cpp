// Node model: the node list flag, tag splitting, how values are written, and finding the containing template.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/filterexpression.h>
#include <quillet/metatype.h>
#include <quillet/node.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/safestring.h>
#include <quillet/template.h>
#include <quillet/util.h>

#include "tagutils.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>
#include <QtTest/QTest>

#include <functional>
#include <limits>

using namespace Quillet;

namespace
{

// Checks how nodes are collected, how the text of a tag is split, how values are written to an
// output stream, and how a node finds the template it belongs to. Output is gathered in a QString
// through a QTextStream that has to be destroyed before the string is read, because it buffers.
// BracketingStream replaces the usual escaping with brackets, which shows whether a value passed
// through escape() or went around it. The tests that compile whole templates use an Engine with
// the quillet_testtags library from the build directory, so that plugin has to be built first.
class PlainFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    // Implemented because the class could not be instantiated otherwise. The tests use the factory
    // for smartSplit and do not build nodes with it.
    Node *getNode(const QString &, Parser *) const override { return nullptr; }
};

// Counts as text: the flag is decided with qobject_cast.
class DerivedText : public TextNode
{
    Q_OBJECT
public:
    using TextNode::TextNode;
};

// Escapes by bracketing, so that a test sees whether a value went through escape() at all.
class BracketingStream : public OutputStream
{
public:
    using OutputStream::OutputStream;
    QString escape(const QString &input) const override { return QLatin1Char('[') + input + QLatin1Char(']'); }
};

// Renders one node and returns the text. Both streams write to the same text stream, but just the
// chosen one is used.
QString renderNode(const Node &node, Context *c, bool bracketing = false)
{
    QString out;
    {
        // The inner scope ends the life of the text stream before out is returned; its destructor
        // flushes what is still buffered.
        QTextStream ts(&out);
        OutputStream plain(&ts);
        BracketingStream brackets(&ts);
        node.render(bracketing ? &brackets : &plain, c);
    }
    return out;
}

} // namespace

// Each slot builds its own context, nodes and engine, so the tests do not depend on their order.
class TestNodes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classNames();
    void nodeListFlag();
    void smartSplit_data();
    void smartSplit();
    void smartSplitMatchesPattern();
    void streamValue_data();
    void streamValue();
    void streamNumbers_data();
    void streamNumbers();
    void variableNode();
    void variableNodeStoredValues();
    void containerTemplate();
    void filterExpressionList();
};

void TestNodes::classNames()
{
    // Tag libraries and messages ("Node appeared twice in template: %1") use these names.
    QCOMPARE(Node::staticMetaObject.className(), "Quillet::Node");
    // className() includes the namespace, so moving or renaming a class changes these strings even
    // where the code still compiles.
    QCOMPARE(TextNode::staticMetaObject.className(), "Quillet::TextNode");
    QCOMPARE(VariableNode::staticMetaObject.className(), "Quillet::VariableNode");
    QCOMPARE(AbstractNodeFactory::staticMetaObject.className(), "Quillet::AbstractNodeFactory");
    QCOMPARE(TemplateImpl::staticMetaObject.className(), "Quillet::TemplateImpl");
    QCOMPARE(Parser::staticMetaObject.className(), "Quillet::Parser");
}

void TestNodes::nodeListFlag()
{
    // Parent of the nodes, which it deletes at the end. The lists refer to the same nodes several
    // times, and text1 is even twice in one list.
    QObject owner;
    auto *text1 = new TextNode(QStringLiteral("a"), &owner);
    auto *text2 = new DerivedText(QStringLiteral("b"), &owner);
    auto *variable = new VariableNode(FilterExpression(QStringLiteral("x"), nullptr), &owner);

    NodeList list;
    list.append(text1);
    list.append(text2);
    QVERIFY(!list.containsNonText());
    list.append(variable);
    QVERIFY(list.containsNonText());
    // The flag does not go back: adding text after a variable leaves it set.
    list.append(text1);
    QVERIFY(list.containsNonText());

    NodeList copy = list;
    QVERIFY(copy.containsNonText());
    QCOMPARE(copy.size(), 4);

    // A list built from a QList has to work out the flag from all its nodes, not just start with
    // it unset.
    QVERIFY(!NodeList(QList<Node *>{text1, text2}).containsNonText());
    QVERIFY(NodeList(QList<Node *>{text1, variable}).containsNonText());

    NodeList bulk;
    bulk.append(QList<Node *>{text1, text2});
    QVERIFY(!bulk.containsNonText());
    // The variable stands between two text nodes, so looking at the first or the last node alone
    // would miss it.
    bulk.append(QList<Node *>{text2, variable, text1});
    QVERIFY(bulk.containsNonText());
    QCOMPARE(bulk.size(), 5);

    NodeList withNull;
    // qobject_cast gives null for a null pointer, so such an entry counts as something other than
    // text.
    withNull.append(static_cast<Node *>(nullptr));
    QVERIFY(withNull.containsNonText());
}

// Quotes protect the spaces between them but remain part of the item, as do backslashes, so the
// later parsing of an expression still sees them.
void TestNodes::smartSplit_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("words") << "for x in list" << QStringList{"for", "x", "in", "list"};
    QTest::newRow("double quotes") << "a \"b c\" d" << QStringList{"a", "\"b c\"", "d"};
    QTest::newRow("quotes inside an item") << "x=\"1 2\" y" << QStringList{"x=\"1 2\"", "y"};
    QTest::newRow("single quotes") << "say 'a b'|f:'c d'" << QStringList{"say", "'a b'|f:'c d'"};
    QTest::newRow("escaped quote") << "t \"a \\\" b\" e" << QStringList{"t", "\"a \\\" b\"", "e"};
    // A quote that is never closed protects nothing: the text is split at the spaces, and the
    // quote stays as an ordinary character.
    QTest::newRow("unterminated") << "say \"unterminated here" << QStringList{"say", "\"unterminated", "here"};
    QTest::newRow("repeated spaces") << "  a   b  " << QStringList{"a", "b"};
    QTest::newRow("empty") << "" << QStringList();
    // White space is the ASCII kind only, with or without quotes in the text.
    QTest::newRow("tabs and line breaks") << "a\tb\nc\rd\ve\ff" << QStringList{"a", "b", "c", "d", "e", "f"};
    // QChar::isSpace() is true for U+00A0, so a splitter based on it would wrongly give three
    // items here.
    QTest::newRow("no-break space inside an item") << QString::fromUtf8("a\u00a0b c") << QStringList{QString::fromUtf8("a\u00a0b"), "c"};
    QTest::newRow("no-break space with quotes") << QString::fromUtf8("'x'\u00a0y z") << QStringList{QString::fromUtf8("'x'\u00a0y"), "z"};
}

void TestNodes::smartSplit()
{
    QFETCH(QString, input);
    QFETCH(QStringList, items);

    PlainFactory factory;
    // Calls by name, so smartSplit has to stay invokable with this signature; otherwise
    // invokeMethod() returns false and the test fails.
    QStringList result;
    // Through the meta-object system, as the script library reaches it.
    QVERIFY(QMetaObject::invokeMethod(&factory, "smartSplit", Q_RETURN_ARG(QStringList, result), Q_ARG(QString, input)));
    QCOMPARE(result, items);
    // The standard tags' split into views gives the same items.
    QStringList views;
    // The words are views into input and are copied to strings for the comparison.
    for (const QStringView word : TagUtils::splitWords(input))
        views.append(word.toString());
    QCOMPARE(views, items);
}

// The items are what this pattern matches, in order: every short text over a few telling characters is split
// both ways.
void TestNodes::smartSplitMatchesPattern()
{
    // The first alternative takes an item with at least one closed quoted part, together with the
    // text touching it, so x="1 2" stays whole. The second takes any other run without white
    // space, including one with an unclosed quote. Unicode properties are not switched on, so \s
    // does not match the no-break space.
    const QRegularExpression pattern(
        QStringLiteral(R"(((?:[^\s\'\"]*+(?:(?:"(?:[^"\\]++|\\.)*+"|'(?:[^'\\]++|\\.)*+')[^\s'"]*+)+)|\S+))"));
    QVERIFY(pattern.isValid());
    // Eight characters: a letter, both quotes, the backslash, three kinds of ASCII white space and
    // the no-break space.
    const QString alphabet = QStringLiteral("a \"'\\\n\v") + QChar(0xa0);
    PlainFactory factory;
    QString text;
    // Builds the texts by recursion, adding one character per level. It is a std::function because
    // a lambda cannot call itself by the name of an auto variable.
    std::function<void(int)> each = [&](int length) {
        // The text has its full length here, so it is split by the pattern, by smartSplit and by
        // splitWords, and the results are compared.
        if (length == 0) {
            QStringList expected;
            QRegularExpressionMatchIterator it = pattern.globalMatch(text);
            while (it.hasNext())
                expected.append(it.next().captured(0));
            QStringList result;
            QMetaObject::invokeMethod(&factory, "smartSplit", Q_RETURN_ARG(QStringList, result), Q_ARG(QString, text));
            QStringList views;
            for (const QStringView word : TagUtils::splitWords(text))
                views.append(word.toString());
            if (views != expected)
                QFAIL(qPrintable(QStringLiteral("split into views of \"%1\": %2").arg(text, views.join(u'|'))));
            if (result != expected)
                QFAIL(qPrintable(QStringLiteral("split of \"%1\": %2, not %3")
                                     .arg(text, result.join(u'|'), expected.join(u'|'))));
            return;
        }
        for (const QChar c : alphabet) {
            text.append(c);
            each(length - 1);
            // Takes back the character added above, so that the next one starts from the same
            // prefix.
            text.chop(1);
            // QFAIL returns from the innermost call alone. Without this check the outer levels
            // would go on and report many more failures.
            if (QTest::currentTestFailed())
                return;
        }
    };
    // The lengths 0 to 5 give 1 + 8 + 64 + 512 + 4096 + 32768 = 37449 texts. One more would add
    // 262144.
    for (int length = 0; length <= 5 && !QTest::currentTestFailed(); ++length)
        each(length);
}

void TestNodes::streamValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("autoEscape");
    QTest::addColumn<QString>("output");

    const QVariant plain(QStringLiteral("<b>"));
    const QVariant safe = QVariant::fromValue(SafeString(QStringLiteral("<b>"), true));
    // Marked for escaping explicitly, which takes effect even when auto-escaping is off.
    const QVariant flagged = QVariant::fromValue(markForEscaping(SafeString(QStringLiteral("<b>"), false)));
    // A list is written in brackets with its strings as u'...'. With auto-escaping the whole text
    // is escaped, including the quotes added around the string, which become &#39;.
    const QVariant list = QVariantList{1, QStringLiteral("<a>")};

    QTest::newRow("string, auto-escape") << plain << true << "&lt;b&gt;";
    QTest::newRow("string") << plain << false << "<b>";
    QTest::newRow("safe, auto-escape") << safe << true << "<b>";
    QTest::newRow("flagged") << flagged << false << "&lt;b&gt;";
    QTest::newRow("list, auto-escape") << list << true << "[1, u&#39;&lt;a&gt;&#39;]";
    QTest::newRow("list") << list << false << "[1, u'<a>']";
    QTest::newRow("int") << QVariant(42) << true << "42";
    // An enumeration value is written as its number, while -1, which stands for the enumeration
    // itself, writes nothing. Neither needs a valid QMetaEnum.
    QTest::newRow("enum value") << QVariant::fromValue(MetaEnumVariable(QMetaEnum(), 2)) << true << "2";
    QTest::newRow("enum itself") << QVariant::fromValue(MetaEnumVariable(QMetaEnum(), -1)) << true << "";
    QTest::newRow("invalid") << QVariant() << true << "";
}

void TestNodes::streamValue()
{
    QFETCH(QVariant, value);
    QFETCH(bool, autoEscape);
    QFETCH(QString, output);

    Context c;
    c.setAutoEscape(autoEscape);
    // Serves merely to reach streamValueInContext(); its own text is empty and is not rendered.
    TextNode node(QString(), nullptr);
    QString out;
    {
        QTextStream ts(&out);
        OutputStream stream(&ts);
        node.streamValueInContext(&stream, value, &c);
    }
    QCOMPARE(out, output);
}

// Integers are written as getSafeString() prints them, and like any text that is not safe they go through
// the stream's escape() when auto-escaping is on.
void TestNodes::streamNumbers_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("autoEscape");
    QTest::addColumn<bool>("bracketing");
    QTest::addColumn<QString>("output");

    QTest::newRow("zero") << QVariant(0) << true << false << "0";
    QTest::newRow("negative int") << QVariant(-17) << true << false << "-17";
    QTest::newRow("int minimum") << QVariant(std::numeric_limits<int>::min()) << true << false << "-2147483648";
    // The smallest number has no positive counterpart in its type, so code that negates it before
    // writing the digits would overflow.
    QTest::newRow("qlonglong minimum") << QVariant(std::numeric_limits<qlonglong>::min()) << false << false
                                       << "-9223372036854775808";
    // Does not fit in an int: if it were read as one, the output would be -1.
    QTest::newRow("uint maximum") << QVariant(std::numeric_limits<uint>::max()) << true << false << "4294967295";
    QTest::newRow("qulonglong maximum") << QVariant(std::numeric_limits<qulonglong>::max()) << true << false
                                        << "18446744073709551615";
    // Digits contain nothing to escape, so the brackets are what reveals that the number was
    // passed to escape().
    QTest::newRow("int, own escaping") << QVariant(42) << true << true << "[42]";
    QTest::newRow("qulonglong, own escaping") << QVariant(qulonglong(7)) << true << true << "[7]";
    // With auto-escaping off the stream's escape() is not called, so there are no brackets.
    QTest::newRow("int, own escaping, auto-escape off") << QVariant(42) << false << true << "42";
    QTest::newRow("double, own escaping") << QVariant(2.5) << true << true << "[2.5]";
}

void TestNodes::streamNumbers()
{
    QFETCH(QVariant, value);
    QFETCH(bool, autoEscape);
    QFETCH(bool, bracketing);
    QFETCH(QString, output);

    Context c;
    c.setAutoEscape(autoEscape);
    TextNode node(QString(), nullptr);
    // Starts with a character already in the string, to show that the number is appended and
    // leaves earlier output alone.
    QString out = QStringLiteral(">");
    {
        QTextStream ts(&out);
        OutputStream plain(&ts);
        BracketingStream brackets(&ts);
        node.streamValueInContext(bracketing ? &brackets : &plain, value, &c);
    }
    QCOMPARE(out, QLatin1Char('>') + output);
}

// The expressions have no filters and are created without a parser. A missing variable writes
// nothing, a list is escaped as a whole, and a literal written in the template comes out
// unescaped.
void TestNodes::variableNode()
{
    Context c;
    c.insert(QStringLiteral("list"), QVariantList{QStringLiteral("&")});
    QCOMPARE(renderNode(VariableNode(FilterExpression(QStringLiteral("missing"), nullptr), nullptr), &c), QString());
    QCOMPARE(renderNode(VariableNode(FilterExpression(QStringLiteral("list"), nullptr), nullptr), &c),
             QStringLiteral("[u&#39;&amp;&#39;]"));
    QCOMPARE(renderNode(VariableNode(FilterExpression(QStringLiteral("'<'"), nullptr), nullptr), &c),
             QStringLiteral("<"));
}

// A variable without filters is written from the value the context stores; it must come out as the
// unsafe SafeString that resolving it gives, and through the stream's own escaping.
void TestNodes::variableNodeStoredValues()
{
    Context c;
    c.insert(QStringLiteral("text"), QStringLiteral("<a>"));
    c.insert(QStringLiteral("safe"), QVariant::fromValue(SafeString(QStringLiteral("<s>"), SafeString::Safe)));
    // Reached through "map.inner", so a value found by a lookup inside a container is covered as
    // well as one stored directly.
    c.insert(QStringLiteral("map"), QVariantHash{{QStringLiteral("inner"), QStringLiteral("&")}});
    c.insert(QStringLiteral("count"), 3);
    const VariableNode text(FilterExpression(QStringLiteral("text"), nullptr), nullptr);
    const VariableNode safe(FilterExpression(QStringLiteral("safe"), nullptr), nullptr);
    const VariableNode inner(FilterExpression(QStringLiteral("map.inner"), nullptr), nullptr);
    const VariableNode upper(FilterExpression(QStringLiteral("text.upper"), nullptr), nullptr);
    const VariableNode count(FilterExpression(QStringLiteral("count"), nullptr), nullptr);
    const VariableNode missingStep(FilterExpression(QStringLiteral("missing.inner"), nullptr), nullptr);

    QCOMPARE(renderNode(text, &c), QStringLiteral("&lt;a&gt;"));
    // Brackets around unchanged text mean that the stream's own escape() was used, and that the
    // usual escaping was not applied in addition.
    QCOMPARE(renderNode(text, &c, true), QStringLiteral("[<a>]"));
    // No brackets: a value marked as safe goes around escape() even with auto-escaping on.
    QCOMPARE(renderNode(safe, &c, true), QStringLiteral("<s>"));
    QCOMPARE(renderNode(inner, &c), QStringLiteral("&amp;"));
    // A string attribute is reached through the SafeString the context hands out.
    QCOMPARE(renderNode(upper, &c), QStringLiteral("&lt;A&gt;"));
    QCOMPARE(renderNode(count, &c, true), QStringLiteral("[3]"));
    // The first step already fails, and the rest of the path does not turn that into output or an
    // error.
    QCOMPARE(renderNode(missingStep, &c), QString());

    // Switched on the same context with the same nodes, so the setting has to be read at each
    // rendering and not remembered from the first.
    c.setAutoEscape(false);
    QCOMPARE(renderNode(text, &c, true), QStringLiteral("<a>"));
    QCOMPARE(renderNode(inner, &c), QStringLiteral("&"));
}

// The template is found by going up the chain of QObject parents, past objects that are neither
// nodes nor templates.
void TestNodes::containerTemplate()
{
    // The objects are on the stack and declared parent first, so each child is destroyed before
    // its parent and the parent does not try to delete it.
    TemplateImpl t(nullptr);
    QObject middle(&t);
    QObject inner(&middle);
    TextNode deep(QString(), &inner);
    QCOMPARE(deep.containerTemplate(), &t);
    TextNode direct(QString(), &t);
    QCOMPARE(direct.containerTemplate(), &t);

    QObject loose;
    TextNode orphan(QString(), &loose);
    // The chain ends without a template, and the result is null; callers have to allow for that.
    QVERIFY(!orphan.containerTemplate());
    TextNode parentless(QString(), nullptr);
    QVERIFY(!parentless.containerTemplate());

    // Nested in a block node of a compiled template.
    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_DIR "/tests/plugins"));
    for (const QString &name : engine.defaultLibraries())
        engine.removeDefaultLibrary(name);
    // Added after the other default libraries have been removed, so that the tags come from the
    // test plugin and not from the standard ones.
    engine.addDefaultLibrary(QStringLiteral("quillet_testtags"));
    // The tag where stands two blocks deep, and the expected output is the name given to the
    // template here, so the search has to pass both block nodes.
    Template compiled = engine.newTemplate(QStringLiteral("{% block %}{% block %}{% where %}{% end %}{% end %}"),
                                           QStringLiteral("outer"));
    Context c;
    QCOMPARE(compiled->render(&c), QStringLiteral("outer"));
}

void TestNodes::filterExpressionList()
{
    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_DIR "/tests/plugins"));
    for (const QString &name : engine.defaultLibraries())
        engine.removeDefaultLibrary(name);
    engine.addDefaultLibrary(QStringLiteral("quillet_testtags"));

    // Three expressions separated by spaces, of which the quoted one contains a space itself and
    // has to stay in one piece together with its filter.
    Template t = engine.newTemplate(QStringLiteral("{% values a \"x y\"|upper 3 %}"), QStringLiteral("t"));
    QCOMPARE(t->errorString(), QString());
    Context c;
    c.insert(QStringLiteral("a"), QStringLiteral("<"));
    // The variable is escaped, the literal is changed by its filter, and the number is written as
    // it is; the tag puts commas between them.
    QCOMPARE(t->render(&c), QStringLiteral("&lt;,X Y,3"));

    Template bad = engine.newTemplate(QStringLiteral("{% values a b|nosuch %}"), QStringLiteral("t"));
    // The unknown filter is already reported when the template is compiled; it is not rendered
    // here. The message names the filter, the line and the template.
    QCOMPARE(bad->error(), UnknownFilterError);
    QCOMPARE(bad->errorString(), QStringLiteral("Unknown filter: nosuch, line 0, t"));
}

// No GUI is needed, so a QCoreApplication is enough; the plugin loading and the calls by name work
// with it.
QTEST_GUILESS_MAIN(TestNodes)
#include "tst_nodes.moc"
