// The data Qt programs really have, through real templates: JSON values, every kind of container, QObject
// properties, and every type QVariant knows.
#include "jsoncontext.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/metatype.h>
#include <quillet/template.h>
#include <quillet/util.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtTest/QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace Quillet;

// Renders templates over the values Qt programs hold and compares the printed text. JSON literals
// are parsed by parseJson(), put into a Context as JSON types, as plain variants or through the
// properties of a QObject, and read back through lookups, filters, loops and conditions. The
// rendering tests share one engine, built in initTestCase(), and go through render(), which
// returns an error as text so that a failed comparison shows the message. Two further tests check
// the hash that jsonObjectToHash() builds, and the last feeds in default values of the core types.
class JsonHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QJsonObject data MEMBER m_data)
    Q_PROPERTY(QJsonArray list MEMBER m_list)
    Q_PROPERTY(QJsonValue value MEMBER m_value)
public:
    QJsonObject m_data;
    QJsonArray m_list;
    QJsonValue m_value;
};

namespace
{

QJsonDocument parseJson(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A typo in a literal would otherwise give an empty document and a puzzling mismatch later;
    // qFatal() ends the run at once and names the text.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in the test: %s", text.constData());
    return document;
}

// Text whose top level is not an object gives an empty object here without a message, as only
// syntax errors are caught by parseJson().
QJsonObject object(const char *text)
{
    return parseJson(text).object();
}

QJsonArray array(const char *text)
{
    return parseJson(text).array();
}

} // namespace

class TestQtData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void json_data();
    void json();
    void jsonInObjects();
    void jsonAsVariants();
    void containers_data();
    void containers();
    void jsonContext();
    void sharedKeysAreCopied();
    void everyType();

private:
    QString render(const QString &text, Context *context);

    std::unique_ptr<Engine> m_engine;
};

void TestQtData::initTestCase()
{
    m_engine = std::make_unique<Engine>();
    m_engine->addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    // Every type of the last test meets lookups that have nothing to say about it.
    QLoggingCategory::setFilterRules(u"orbit.quillet.customtyperegistry.warning=false"_s);
}

QString TestQtData::render(const QString &text, Context *context)
{
    const Template t = m_engine->newTemplate(text, u"t"_s);
    // The prefix tells in which phase a template failed; one with a compile error is never
    // rendered.
    if (t->error() != NoError)
        return u"compile error: "_s + t->errorString();
    // Rendering sets the error, so it has to run before the second check, which drops partial
    // output in favour of the message.
    const QString output = t->render(context);
    if (t->error() != NoError)
        return u"render error: "_s + t->errorString();
    return output;
}

void TestQtData::json_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("expected");

    // o: {"b": 2, "a": 1, "c": {"d": "<x>"}, "n": null, "t": true}; a: [3, 1, 2]; rows: [{"n": "b"}, {"n": "a"}];
    // v: the JSON string "x"; d: a document holding o.
    const auto row = [](const char *name, const char *text, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(expected);
    };
    row("object lookup", "{{ o.a }} {{ o.c.d }}", "1 &lt;x&gt;");
    // The source text has b before a, but a JSON object is walked in key order; the null member is
    // visited too.
    row("object iterates by key, in order", "{% for k, x in o %}{{ k }},{% endfor %}", "a,b,c,n,t,");
    // A number, a bool or null has length 0 and passes the condition; c has one member, so its
    // length of 1 leaves it out.
    row("object items", "{% for k, x in o.items %}{% if x|length == 0 %}{{ k }}={{ x }};{% endif %}{% endfor %}",
        "a=1;b=2;n=;t=true;");
    row("object keys and values", "{{ o.keys|join:',' }} {{ o.values|slice:':2'|join:',' }}", "a,b,c,n,t 1,2");
    row("object count", "{{ o.count }} {{ o|length }}", "5 5");
    row("object truth", "{% if o %}y{% endif %}{% if o.c %}y{% endif %}{{ o|yesno:'yes,no' }}", "yyyes");
    // Null prints as nothing, and both default filters replace it: "[]", then none, then x run
    // together.
    row("null is invalid", "[{{ o.n }}]{{ o.n|default:'none' }}{{ o.n|default_if_none:'x' }}", "[]nonex");
    row("null is false", "{% if o.n %}y{% else %}n{% endif %}", "n");
    row("bool prints as bool", "{{ o.t }}{% if o.t %}!{% endif %}", "true!");
    row("comparisons", "{% if o.a == 1 and o.b > 1 and o.c.d == '<x>' %}y{% endif %}", "y");
    row("in", "{% if 'a' in o %}y{% endif %}{% if 2 in a %}y{% endif %}", "yy");
    // An index past the end, here 3 in a list of three, prints nothing instead of failing.
    row("array index", "{{ a.0 }}{{ a.2 }}[{{ a.3 }}]", "32[]");
    row("array filters", "{{ a|first }}{{ a|last }} {{ a|join:'-' }} {{ a|length }} {{ a|slice:'1:'|join:'' }}",
        "32 3-1-2 3 12");
    row("array iterates", "{% for x in a %}{{ forloop.counter }}:{{ x }} {% endfor %}", "1:3 2:1 3:2 ");
    // Escaping is off to keep the list text plain; an object inside a list prints as nothing, so
    // two rows leave only the comma.
    row("array prints as a list", "{% autoescape off %}{{ a }} {{ rows }}{% endautoescape %}", "[3, 1, 2] [, ]");
    row("array truth", "{% if a %}y{% endif %}{% if empty %}n{% endif %}", "y");
    row("dictsort", "{% for r in rows|dictsort:'n' %}{{ r.n }}{% endfor %}", "ab");
    row("regroup", "{% regroup rows by n as g %}{% for x in g %}{{ x.grouper }}{% endfor %}", "ba");
    row("scalar", "{{ v }}{{ v|upper }}{% if v == 'x' %}={% endif %}", "xX=");
    row("document", "{{ d.a }}{{ d|length }}", "15");
    row("unpacking pairs", "{% for k, x in pairs %}{{ k }}{{ x }}{% endfor %}", "a1b2");
    row("with", "{% with c=o.c %}{{ c.d }}{% endwith %}", "&lt;x&gt;");
    // l: the application's own list of JSON values ["a", [1, 2], {"k": 1}].
    row("json items join", "{{ l|join:';' }}", "a;[1, 2];");
    // Strings are quoted with a u prefix inside a printed list but bare once a filter takes one
    // out; the object at the end prints as nothing.
    row("json items as a list", "{% autoescape off %}{{ l }} {{ l|first|upper }}{{ l|slice:'1:2' }}{% endautoescape %}",
        "[u'a', [1, 2], ] A[[1, 2]]");
    row("json items iterate", "{% for x in l %}{{ x|length }}{% endfor %}", "121");
    row("json object item iterates", "{% for k, x in l.2 %}{{ k }}={{ x }}{% endfor %}", "k=1");
    row("json items nested list", "{{ strs|unordered_list }}", "\t<li>a</li>\n\t<li>b</li>");
}

void TestQtData::json()
{
    QFETCH(QString, templateText);
    QFETCH(QString, expected);

    const QJsonObject o = object(R"({"b": 2, "a": 1, "c": {"d": "<x>"}, "n": null, "t": true})");
    // Straight into the context, as an application puts them there.
    Context c;
    c.insert(u"o"_s, QVariant(o));
    c.insert(u"a"_s, QVariant(array("[3, 1, 2]")));
    c.insert(u"empty"_s, QVariant(QJsonArray()));
    c.insert(u"rows"_s, QVariant(array(R"([{"n": "b"}, {"n": "a"}])")));
    c.insert(u"v"_s, QVariant(QJsonValue(u"x"_s)));
    c.insert(u"d"_s, QVariant(QJsonDocument(o)));
    c.insert(u"pairs"_s, QVariant(array(R"([["a", 1], ["b", 2]])")));
    // Here the list itself is a QVariantList and only its items are JSON: a value, an array and an
    // object.
    c.insert(u"l"_s, QVariantList{QJsonValue(u"a"_s), QJsonArray{1, 2}, QJsonObject{{u"k"_s, 1}}});
    c.insert(u"strs"_s, QVariantList{QJsonValue(u"a"_s), QJsonValue(u"b"_s)});
    QCOMPARE(render(templateText, &c), expected);
}

void TestQtData::jsonInObjects()
{
    // JSON held by a QObject's properties and inside the application's own lists and maps.
    JsonHolder holder;
    holder.m_data = object(R"({"a": {"b": [1, 2]}})");
    holder.m_list = array(R"([{"x": 1}, {"x": 2}])");
    holder.m_value = QJsonValue(7);
    // The context gets a pointer to the holder, not a copy, so the holder has to outlive it; being
    // declared first, it is destroyed last.
    Context c({{u"h"_s, QVariant::fromValue(&holder)},
               {u"l"_s, QVariantList{QVariant(object(R"({"x": "first"})")), QVariant(QJsonValue(u"t"_s))}},
               {u"m"_s, QVariantMap{{u"j"_s, QVariant(object(R"({"k": [1]})"))}}}});
    QCOMPARE(render(u"{{ h.data.a.b.1 }} {{ h.data.a.b|length }} {% for i in h.list %}{{ i.x }}{% endfor %} "
                    "{{ h.value|add:1 }}"_s, &c),
             u"2 2 12 8"_s);
    // The object in the list has an x but prints as nothing itself; the string has no x and prints
    // as t. Hence "first|" and "t|".
    QCOMPARE(render(u"{{ l.0.x }} {% for i in l %}{{ i.x }}{{ i }}|{% endfor %} {{ l.1|upper }}"_s, &c),
             u"first first|t| T"_s);
    QCOMPARE(render(u"{{ m.j.k.0 }}{{ m.j|length }}{% if m.j %}y{% endif %}{% for k, x in m.j %}{{ k }}{% endfor %}"_s,
                    &c),
             u"11yk"_s);
}

void TestQtData::jsonAsVariants()
{
    // What QJsonDocument::toVariant() gives: maps all the way down, a std::nullptr_t for null.
    const QVariantHash values
        = parseJson(R"({"o": {"n": null, "tags": ["a", "b"], "e": {}}, "l": [null, 1]})").toVariant().toHash();
    Context c(values);
    // o has three members, so its length is 3; the empty map e and the null values count as false,
    // yet the null in l still counts towards its length of 2.
    QCOMPARE(render(u"{% if o %}y{% endif %}{% if o.e %}n{% endif %}{{ o|length }} {{ o.n|default_if_none:'x' }}"
                    " {% if o.n %}n{% endif %}{{ o.tags|join:'+' }} {{ l|length }}{% if l.0 %}n{% endif %}"_s,
                    &c),
             u"y3 x a+b 2"_s);
}

void TestQtData::containers_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    // Truth, length, printing and iteration of one value (a mapping iterates as its key-value pairs): "{% if v %}T{% else %}F{% endif %}|{{ v|length }}|{{ v }}|
    // {% for i in v %}{{ i }},{% endfor %}", auto-escaping off.
    QTest::newRow("QVariantMap") << QVariant(QVariantMap{{u"b"_s, 1}, {u"a"_s, 2}}) << u"T|2||[u'a', 2],[u'b', 1],"_s;
    QTest::newRow("QVariantMap empty") << QVariant(QVariantMap()) << u"F|0||"_s;
    QTest::newRow("QStringList of one") << QVariant(QStringList{u"a"_s}) << u"T|1|[u'a']|a,"_s;
    QTest::newRow("QStringList of two") << QVariant(QStringList{u"a"_s, u"b"_s}) << u"T|2|[u'a', u'b']|a,b,"_s;
    QTest::newRow("QStringList empty") << QVariant(QStringList()) << u"F|0|[]|"_s;
    // A byte array item leaves nothing in the printed list, but the loop prints its content.
    QTest::newRow("QByteArrayList") << QVariant::fromValue(QByteArrayList{"x"}) << u"T|1|[]|x,"_s;
    QTest::newRow("QList<int>") << QVariant::fromValue(QList<int>{1, 2}) << u"T|2|[1, 2]|1,2,"_s;
    QTest::newRow("QList<int> empty") << QVariant::fromValue(QList<int>()) << u"F|0|[]|"_s;
    // Truth depends on the number of entries, not on their values: one key with the value 0 is
    // still true.
    QTest::newRow("QMap<QString,int>") << QVariant::fromValue(QMap<QString, int>{{u"k"_s, 0}}) << u"T|1||[u'k', 0],"_s;
    QTest::newRow("QJsonArray") << QVariant(QJsonArray{1, u"a"_s}) << u"T|2|[1, u'a']|1,a,"_s;
    QTest::newRow("QJsonArray empty") << QVariant(QJsonArray()) << u"F|0|[]|"_s;
    QTest::newRow("QJsonObject") << QVariant(QJsonObject{{u"k"_s, 1}}) << u"T|1||[u'k', 1],"_s;
    QTest::newRow("QJsonValue number") << QVariant(QJsonValue(2.5)) << u"T|0|2.5|"_s;
    QTest::newRow("QJsonValue null") << QVariant(QJsonValue(QJsonValue::Null)) << u"F|0||"_s;
}

void TestQtData::containers()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    Context c({{u"v"_s, value}});
    // With escaping on, the quotes in printed lists would come out as entities and not match the
    // expected text.
    c.setAutoEscape(false);
    QCOMPARE(render(u"{% if v %}T{% else %}F{% endif %}|{{ v|length }}|{{ v }}|{% for i in v %}{{ i }},{% endfor %}"_s,
                    &c),
             expected);
}

void TestQtData::jsonContext()
{
    // The renderer's context: the top level a hash, objects below it sorted maps, numbers as templates count.
    const QVariantHash values = jsonObjectToHash(
        object(R"({"o": {"z": 1, "y": [1.5, 3000000000, null]}, "s": "x", "n": null})"));
    QCOMPARE(values.value(u"o"_s).typeId(), QMetaType::QVariantMap);
    QCOMPARE(values.value(u"o"_s).toMap().keys(), QStringList({u"y"_s, u"z"_s}));
    QCOMPARE(values.value(u"o"_s).toMap().value(u"z"_s).typeId(), QMetaType::Int);
    const QVariantList y = values.value(u"o"_s).toMap().value(u"y"_s).toList();
    QCOMPARE(y.size(), 3);
    QCOMPARE(y.at(0).typeId(), QMetaType::Double);
    // A whole number becomes an int when it fits; 3000000000 is above the int maximum of
    // 2147483647 and becomes a long long.
    QCOMPARE(y.at(1).typeId(), QMetaType::LongLong);
    QVERIFY(!y.at(2).isValid());
    // A null member keeps its key and holds an invalid QVariant, so contains() is needed to tell
    // it from a missing one.
    QVERIFY(values.contains(u"n"_s));
    QVERIFY(!values.value(u"n"_s).isValid());
}

void TestQtData::sharedKeysAreCopied()
{
    // Many distinct keys under one key once grew a shared key set while a reference into it was still in use.
    QByteArray text = "{\"a\": {";
    // The empty separator before the first member keeps the text valid JSON; the members run from
    // "k0": 0 to "k199": 199.
    for (int i = 0; i < 200; ++i)
        text += (i ? ", " : "") + QByteArray("\"k") + QByteArray::number(i) + "\": " + QByteArray::number(i);
    text += "}, \"b\": [{\"k0\": \"x\"}]}";
    Context c(jsonObjectToHash(parseJson(text).object()));
    // The map's order is the keys' text order.
    QString sorted;
    QStringList keys;
    for (int i = 0; i < 200; ++i)
        keys << u"k%1"_s.arg(i);
    // Text order differs from number order: k1, k10 and k100 come before k2.
    keys.sort();
    // Dropping the k leaves the number, which is also the value: k10 gives "k10=10;".
    for (const QString &key : keys)
        sorted += key + u'=' + key.mid(1) + u';';
    QCOMPARE(render(u"{% for k, v in a.items %}{{ k }}={{ v }};{% endfor %}{{ b.0.k0 }}"_s, &c), sorted + u'x');
}

void TestQtData::everyType()
{
    // Whatever the type, a value either works or is a plain value that nothing can walk: no crash, no
    // unbounded memory. Default values of every type Qt Core knows, through every way a template reads one.
    const QString text = u"{{ v }}{{ v.x }}{{ v.0 }}{{ v.keys }}{{ v.items }}{{ v|length }}{% if v %}t{% endif %}"
                         "{% for i in v %}{{ i }}{% endfor %}{% for a, b in v %}{% endfor %}{{ v|join:',' }}"
                         "{{ v|first }}{{ v|last }}{{ v|slice:':1' }}{{ v|dictsort:'x' }}{{ v|default:'d' }}"
                         "{% if v == v %}{% endif %}{% if 1 in v %}{% endif %}{{ v|upper }}{{ v|yesno }}"_s;
    int tried = 0;
    for (int id = 1; id <= QMetaType::LastCoreType; ++id) {
        const QMetaType type(id);
        // Ids in the range that name no type are passed over, and void has no value to hold.
        if (!type.isValid() || id == QMetaType::Void)
            continue;
        // A QVariant built from the type alone holds a default-constructed value of it.
        Context c({{u"v"_s, QVariant(type)}});
        (void)render(text, &c);
        ++tried;
    }
    // Guards against passing with next to nothing tested, should the loop skip almost all ids.
    QVERIFY(tried > 40);
}

QTEST_GUILESS_MAIN(TestQtData)

#include "tst_qtdata.moc"
