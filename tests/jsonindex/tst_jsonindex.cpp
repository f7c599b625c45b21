// Contexts read from an indexed JSON text give the values, and the renders, of the maps and lists that
// QJsonDocument's reading converts to; texts the index does not take are left to QJsonDocument.
#include "fuzzfixture.h"
#include "jsoncontext.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/renderresult.h>
#include <quillet/template.h>
#include <quillet/util.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

#include <cmath>
#include <thread>

using namespace Quillet;

namespace
{

// What templates can reach of each value, converted all the way down through the public rules.
QVariantHash deep(const QVariantHash &hash)
{
    // The keys are kept as they are; just the values are converted.
    QVariantHash out;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        out.insert(it.key(), fuzz::deepTemplateValue(it.value()));
    return out;
}

// The same as text, with every value's type: QVariant's == takes 1 for 1.0 and -0.0 for 0, which print differently.
QString describe(const QVariant &value)
{
    // The type name keeps apart values that print alike: the int 1 becomes "int(1)" and the double
    // 1.0 becomes "double(1)".
    QString out = QString::fromLatin1(value.typeName()) + u'(';
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : value.toList())
            out += describe(item) + u',';
    } else if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash) {
        // A hash has no fixed order, so its entries are copied to a sorted map first; otherwise
        // two equal hashes could give different texts.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out += it.key() + u':' + describe(it.value()) + u',';
    } else {
        out += value.toString();
        // Appends a mark for a set sign bit, which -0.0 has and 0.0 has not. Other negative
        // numbers get it too, which does no harm, as both sides are described the same way.
        if (value.typeId() == QMetaType::Double && std::signbit(value.toDouble()))
            out += u'-';
    }
    return out + u')';
}

// The reference the index is measured against. Text that does not parse gives an empty hash here
// without a message.
QVariantHash converted(const QByteArray &text)
{
    return jsonObjectToHash(QJsonDocument::fromJson(text).object());
}

// Warns instead of failing, since a function that returns a value cannot use QVERIFY; the
// comparison in the calling test then shows the difference.
QVariantHash indexed(const QByteArray &text)
{
    QVariantHash values;
    if (!indexJsonObject(text, &values))
        qWarning("not indexed: %s", text.left(80).constData());
    return values;
}

// The object itself counts as one level and the arrays make up the rest: nested(3) is {"a":[[]]}.
// `depth` has to be at least 2, as 1 would leave the key without a value.
QByteArray nested(int depth)
{
    return "{\"a\":" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
}

const char fixture[] = R"({
  "title": "Rows <&>",
  "rows": [
    {"id": 3, "name": "Cid", "score": 2.5, "active": true, "tags": ["b", "a"], "city": "Oslo",
     "address": {"street": "1 Long St", "zip": "01"}, "mixed": [1]},
    {"id": 1, "name": "Ann", "score": -1, "active": false, "tags": [], "city": "Bern",
     "address": {"street": "2 Short St", "zip": "02"}, "mixed": {"k": 1}},
    {"id": 2, "name": "Bo\u00e9", "score": 1e3, "active": true, "tags": ["b", "a"], "city": "Oslo",
     "address": {}, "mixed": [0]}
  ],
  "obj": {"b": [1, 2], "a": {"x": null}, "keys": "own key", "c": "text"},
  "emptyList": [], "emptyObj": {},
  "pairs": [[1, "one"], [2, "two"], [3]],
  "tree": ["a", ["b", ["c"]], "d"],
  "nums": [1, 2.5, 3],
  "keyed": [{"\u00e9": 2, "a\u0022b": "q", "\ue000": 1}, {"\u00e9": 1, "a\u0022b": "p", "\ud83d\ude00": 0}],
  "nothing": null
})";

} // namespace

// QJsonDocument's result serves as the reference throughout. values() compares the data itself,
// leftToQJsonDocument() covers texts the index must refuse, and renders() and threads() compare
// the output of templates over both kinds of context, so those rows need no expected text.
class TestJsonIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void values_data();
    void values();
    void leftToQJsonDocument_data();
    void leftToQJsonDocument();
    void renders_data();
    void renders();
    void threads();
};

void TestJsonIndex::values_data()
{
    QTest::addColumn<QByteArray>("text");
    // Covers the edges between number types: 2147483647 is the largest int and 2147483648 the
    // first value past it, and 9223372036854775808 is one more than a qint64 can hold. 1.0, 1e5
    // and -0.0 check that the type and sign match the reference.
    QTest::newRow("numbers") << QByteArray(
        R"({"i":1,"neg":-5,"int max":2147483647,"long":2147483648,"long min":-9223372036854775808,)"
        R"("d":0.5,"exp":1e5,"one point zero":1.0,"minus zero":-0.0,"2^63":9223372036854775808,)"
        R"("20 digits":12345678901234567890,"1e18":1e18,"tiny":4.9e-324,"E":1E+2,"frac":-1.25e-3})");
    QTest::newRow("literals") << QByteArray(R"({"t":true,"f":false,"n":null})");
    QTest::newRow("escapes") << QByteArray(R"({"e":"\"\\\/\b\f\n\r\t","u":"\u00e9\u20AC\ud83d\ude00","nul":"a\u0000b"})");
    // Sequences of two, three and four bytes, then the noncharacter U+FFFE and the DEL character,
    // which are both allowed unescaped.
    QTest::newRow("raw UTF-8") << QByteArray("{\"s\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBE\x7F\"}");
    // Keys above U+E000 sort before supplementary ones in UTF-16, after them in UTF-8; escaped keys sort by
    // what they stand for.
    QTest::newRow("key order") << QByteArray("{\"b\":1,\"a\":2,\"\":3,\"A\":4,\"\xEE\x80\x80\":5,\"\xF0\x9F\x98\x80\":6,"
                                             "\"\\u00e9\":7,\"\xC3\xA9x\":8,\"ab\":9,\"a\\u0062c\":10}");
    QTest::newRow("nesting") << QByteArray(R"({"rows":[{"x":[1,[2,{"y":null}]]},{},[]],"o":{"k":{}}})");
    // White space of each kind JSON allows, around every sort of token and inside empty brackets.
    QTest::newRow("white space") << QByteArray(" \r\n\t{ \"a\" : [ 1 , { } , [ ] ] , \"b\" : \"\" } \n");
    // The deepest nesting the index takes; the row "1025 levels" among the refused texts is the
    // other side of the limit.
    QTest::newRow("1024 levels") << nested(1024);
    QTest::newRow("empty object") << QByteArray("{}");
}

void TestJsonIndex::values()
{
    QFETCH(QByteArray, text);
    QVariantHash values;
    // Must be taken by the index: a fallback to QJsonDocument would make the comparisons below say
    // nothing about it.
    QVERIFY(indexJsonObject(text, &values));
    const QVariantHash expected = converted(text);
    // Just the indexed side goes through deep(), as the reference is made of plain maps and lists
    // already.
    QCOMPARE(deep(values), expected);
    // Repeats the comparison with types and signs, which the one above lets pass.
    QCOMPARE(describe(deep(values)), describe(expected));
}

void TestJsonIndex::leftToQJsonDocument_data()
{
    QTest::addColumn<QByteArray>("text");
    // QJsonDocument keeps the last of two equal keys, takes half surrogate pairs, control characters and
    // "1." and skips a byte order mark: the index leaves all of those to it, with the errors.
    QTest::newRow("duplicate key") << QByteArray(R"({"a":1,"a":2})");
    QTest::newRow("duplicate escaped key") << QByteArray(R"({"x":{"\u0061":1,"a":2}})");
    QTest::newRow("high surrogate alone") << QByteArray(R"({"s":"\ud800"})");
    QTest::newRow("low surrogate alone") << QByteArray(R"({"s":"\udc00x"})");
    QTest::newRow("high then not low") << QByteArray(R"({"s":"\ud800\u0041"})");
    // An ordinary literal, so the text holds a real tab byte; in the next row the raw literal
    // keeps the backslash.
    QTest::newRow("control character") << QByteArray("{\"s\":\"a\tb\"}");
    QTest::newRow("unknown escape") << QByteArray(R"({"s":"\x"})");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{}");
    QTest::newRow("1.") << QByteArray(R"({"n":1.})");
    QTest::newRow(".5") << QByteArray(R"({"n":.5})");
    QTest::newRow("01") << QByteArray(R"({"n":01})");
    // Beyond the range of a double, whose largest value is about 1.8e308. 1e-400 in the next row
    // is too small, below the 4.9e-324 that values_data() has as its smallest.
    QTest::newRow("1e400") << QByteArray(R"({"n":1e400})");
    QTest::newRow("1e-400") << QByteArray(R"({"n":1e-400})");
    QTest::newRow("minus alone") << QByteArray(R"({"n":-})");
    // C0 80 spells U+0000 in two bytes where one would do, which UTF-8 forbids.
    QTest::newRow("overlong") << QByteArray("{\"s\":\"\xC0\x80\"}");
    // ED A0 80 would decode to U+D800, half of a surrogate pair.
    QTest::newRow("UTF-8 surrogate") << QByteArray("{\"s\":\"\xED\xA0\x80\"}");
    // F4 90 80 80 would decode to U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("{\"s\":\"\xF4\x90\x80\x80\"}");
    // E2 opens a sequence of three bytes, but the closing quote stands where the third should be.
    QTest::newRow("cut sequence") << QByteArray("{\"s\":\"\xE2\x82\"}");
    QTest::newRow("1025 levels") << nested(1025);
    // Valid JSON, but the outermost value has to be an object to fill a context; the same goes for
    // the scalar in the next row.
    QTest::newRow("array") << QByteArray("[1]");
    QTest::newRow("scalar") << QByteArray("1");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage after") << QByteArray("{} x");
    QTest::newRow("trailing comma") << QByteArray(R"({"a":[1,]})");
    QTest::newRow("missing value") << QByteArray(R"({"a":})");
    QTest::newRow("cut short") << QByteArray(R"({"a":[1,2)");
    QTest::newRow("cut in a string") << QByteArray(R"({"a":"b)");
    QTest::newRow("wrong bracket") << QByteArray(R"({"a":[1}})");
    QTest::newRow("bare word") << QByteArray(R"({"a":tru})");
}

void TestJsonIndex::leftToQJsonDocument()
{
    QFETCH(QByteArray, text);
    // Starts with an entry of its own, to show that a refused text leaves the caller's hash
    // untouched, even if the reading got far before it failed.
    QVariantHash values{{QStringLiteral("kept"), 1}};
    QVERIFY(!indexJsonObject(text, &values));
    QCOMPARE(values, (QVariantHash{{QStringLiteral("kept"), 1}}));
}

// Has no column for the expected text: renders() gets it by rendering the same template over the
// converted data.
void TestJsonIndex::renders_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("loop and lookups") << QStringLiteral(
        "{% for r in rows %}{{ forloop.counter }}:{{ r.name }} {{ r.address.street }} {{ r.score }} "
        "{{ r.tags.0 }}{% if r.active %}+{% endif %};{% endfor %}");
    QTest::newRow("length, first, last") << QStringLiteral(
        "{{ rows|length }} {{ rows.0.tags|length }} {{ obj|length }} {{ rows|last }} "
        "{% with r=rows|first %}{{ r.name }}{% endwith %} {{ tree|last }}");
    QTest::newRow("printing") << QStringLiteral(
        "{{ title }}|{{ rows }}|{{ rows.0 }}|{{ rows.0.tags }}|{{ tree }}|{{ nums }}|{{ obj }}|{{ nothing }}|");
    QTest::newRow("join") << QStringLiteral("{{ rows.0.tags|join:\", \" }}|{{ tree|join:\"/\" }}|{{ rows|join:\",\" }}");
    // Sorts by a plain key, by a dotted path, by values of differing kinds and by whole lists; the
    // ids printed give the resulting order.
    QTest::newRow("dictsort") << QStringLiteral(
        "{% for r in rows|dictsort:\"name\" %}{{ r.id }}{% endfor %} "
        "{% for r in rows|dictsortreversed:\"address.zip\" %}{{ r.id }}{% endfor %} "
        "{% for r in rows|dictsort:\"mixed\" %}{{ r.id }}{% endfor %} "
        "{% for r in rows|dictsort:\"tags\" %}{{ r.id }}{% endfor %}");
    // Keys beyond ASCII or with escapes, looked up and listed in QString order.
    QTest::newRow("other keys") << QStringLiteral(
        "{% for r in keyed|dictsort:\"\u00e9\" %}{{ r.keys }}{{ r.values }};{% endfor %}"
        "{% for r in keyed|dictsort:'a\"b' %}{{ forloop.counter }}{{ r.items }}{% endfor %}");
    // Each condition prints its own digit, so a difference in the output tells which value was
    // judged differently.
    QTest::newRow("truth") << QStringLiteral(
        "{% if rows %}1{% endif %}{% if emptyList %}2{% endif %}{% if obj %}3{% endif %}{% if emptyObj %}4{% endif %}"
        "{% if rows.1.tags %}5{% endif %}{% if rows.2.address %}6{% endif %}{% if not rows.0.address %}7{% endif %}"
        "{% if nothing %}8{% endif %}{{ emptyList|yesno:\"y,n\" }}{{ obj|yesno:\"y,n\" }}");
    // Pairs that are equal and pairs that are not, each with its own letter. Slices and `first`
    // hand out values by another route than a lookup does, and have to compare equal all the same.
    QTest::newRow("comparisons") << QStringLiteral(
        "{% if rows.0 == rows.0 %}a{% endif %}{% if rows.0 == rows.1 %}b{% endif %}"
        "{% if rows.0.tags == rows.2.tags %}c{% endif %}{% if rows == rows|slice:\":\" %}d{% endif %}"
        "{% if rows|slice:\"1:2\" == rows|slice:\"1:2\" %}e{% endif %}{% if rows|first == rows.0 %}f{% endif %}"
        "{% if \"a\" in rows.0.tags %}g{% endif %}{% if \"name\" in rows.0 %}h{% endif %}"
        "{% if rows.1 in rows %}i{% endif %}{% if rows.0.tags in rows %}j{% endif %}{% if 2.5 in nums %}k{% endif %}"
        "{% if rows.0.id < rows.1.id %}l{% endif %}{% if rows.0.address == rows.1.address %}m{% endif %}");
    // `obj.keys` is both an entry of the object and an attribute name, so both contexts must
    // settle it alike. `rows.3` is one past the last row.
    QTest::newRow("attributes") << QStringLiteral(
        "{{ obj.keys }}|{{ obj.values }}|{{ obj.items }}|{{ obj.count }}|{{ rows.size }}|{{ rows.count }}|"
        "{{ rows.2.name }}|{{ rows.3 }}|{{ obj.missing|default:\"d\" }}|{{ obj.a.x|default:\"n\" }}|"
        "{{ rows.0.address.keys }}|{{ emptyObj.items }}");
    // The last of `pairs` has one item for two loop variables, and `rows` offers objects where
    // pairs are asked for; both contexts must treat these alike.
    QTest::newRow("loops over maps and pairs") << QStringLiteral(
        "{% for k, v in obj.items %}{{ k }}={{ v }};{% endfor %}|{% for pair in obj %}{{ pair }};{% endfor %}|"
        "{% for a, b in pairs %}{{ a }}-{{ b }};{% endfor %}|{% for a, b in rows %}[{{ a }}]{% endfor %}|"
        "{% for x in emptyList %}x{% empty %}none{% endfor %}|{% for t in rows.0.tags reversed %}{{ t }}{% endfor %}");
    QTest::newRow("list filters") << QStringLiteral(
        "{{ rows|slice:\":2\"|length }}|{{ rows|reverse|first }}|{{ nums|sum }}|{{ rows.0.tags|unique|join:\",\" }}|"
        "{{ rows|unique|length }}|{{ rows|json_script:\"d\" }}|{{ obj|tojson }}|{{ tree|unordered_list }}|"
        "{{ rows.2.tags|add:rows.0.tags }}|{{ rows.0.tags|first|upper }}|{{ pairs.0|last }}");
    // `regroup` and `ifchanged` compare a value with that of the row before, so they depend on
    // equality between separately read values.
    QTest::newRow("tags over values") << QStringLiteral(
        "{% regroup rows by city as groups %}{% for g in groups %}{{ g.grouper }}:{{ g.list|length }};{% endfor %}|"
        "{% for r in rows %}{% ifchanged r.tags %}{{ r.id }}{% endifchanged %}{% cycle 'x' 'y' %}{% endfor %}|"
        "{% with t=rows.0.tags %}{{ t.1 }}{% endwith %}|{% firstof nothing emptyList rows.0.tags %}");
    // Indexed values against the same data converted whole (`same`), as data from two sources meet.
    QTest::newRow("mixed sources") << QStringLiteral(
        "{% if rows == same.rows %}a{% endif %}{% if obj == same.obj %}b{% endif %}{% if rows.0 == same.rows.0 %}c"
        "{% endif %}{% if same.rows.1 == rows.1 %}d{% endif %}{% if rows.0 == same.rows.1 %}x{% endif %}"
        "{% if same.rows.0 in rows %}e{% endif %}{% if rows.1.tags in same.rows %}y{% endif %}");
    QTest::newRow("debug") << QStringLiteral("{% with r=rows.1 %}{% debug %}{% endwith %}");
    // Passes lists and objects to a script filter, both as its input and as its argument.
    QTest::newRow("script filter") << QStringLiteral(
        "{% load jsonlib %}{{ rows|stringify:obj }}|{{ rows.0|stringify:rows.0.tags }}|{{ tree|stringify }}");
}

void TestJsonIndex::renders()
{
    QFETCH(QString, text);
    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    // `jsonlib`, which the script filter row loads, is looked up under this path.
    engine.addPluginPath(QFINDTESTDATA("scripts"));
    engine.addDefaultLibrary(QStringLiteral("quillet_scriptabletags"));
    const Template t = engine.newTemplate(text, QStringLiteral("t"));
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));

    // The reference render comes first, from data converted whole.
    Context treeContext(converted(fixture));
    treeContext.insert(QStringLiteral("same"), converted(fixture));
    const QString expected = t->render(&treeContext);
    // Without this check, two renders that failed in the same way would count as equal.
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
    Context indexedContext(indexed(fixture));
    // Added in converted form here as well, so the two contexts differ just in where their other
    // values come from.
    indexedContext.insert(QStringLiteral("same"), converted(fixture));
    // The same compiled template is rendered again, so a difference can come only from the
    // context.
    QCOMPARE(t->render(&indexedContext), expected);
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
}

void TestJsonIndex::threads()
{
    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    const Template t = engine.newTemplate(
        QStringLiteral("{% for r in rows|dictsort:\"name\" %}{{ r.name }}{{ r.tags }}{{ r.address.zip }}{% endfor %}"
                       "{{ obj.items }}"),
        QStringLiteral("t"));
    QVERIFY(t->error() == NoError);
    Context treeContext(converted(fixture));
    // Rendered once before the threads start; they then do no more than read it.
    const QString expected = t->render(&treeContext);

    // One index read by every thread at once.
    const QVariantHash values = indexed(fixture);
    // Threads count mismatches here instead of using QCOMPARE, which on failure would leave just
    // the lambda. It is atomic because several threads may add to it at once.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // Captures by reference, so the template, `values`, `expected` and `wrong` must outlive
        // the threads. Do not put a check that can return early between here and the joins:
        // destroying a thread that has not been joined ends the program.
        threads.emplace_back([&] {
            for (int n = 0; n < 200; ++n) {
                // Each render has its own Context and RenderResult; the template and the indexed
                // values are what the threads share.
                Context c(values);
                RenderResult result;
                if (t->render(&c, &result) != expected)
                    ++wrong;
            }
        });
    }
    // The count is final only after the last join, so it is compared after this loop.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(TestJsonIndex)

#include "tst_jsonindex.moc"
