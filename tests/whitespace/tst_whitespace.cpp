// White-space markers in tags: what each removes, alone, together, at the ends of a template and with smart trim.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/template.h>

#include <QtTest/QtTest>

using namespace Quillet;

class TestWhitespace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void markers_data();
    void markers();
    void errors_data();
    void errors();
};

void TestWhitespace::markers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("smartTrim");
    QTest::addColumn<QString>("expected");

    const auto plain = [](const char *name, const char *text, const char *expected) {
        QTest::addRow("%s", name) << QString::fromUtf8(text) << false << QString::fromUtf8(expected);
    };
    const auto smart = [](const char *name, const char *text, const char *expected) {
        QTest::addRow("%s [smart]", name) << QString::fromUtf8(text) << true << QString::fromUtf8(expected);
    };

    // Each marker alone, and all white space of every kind goes, up to the next tag or text.
    plain("{%- before", "a \t\n\r\n {%- if t %}b{% endif %}", "ab");
    plain("-%} after", "a{% if t -%} \t\r\n b{% endif %}", "ab");
    plain("{{- before", "a \n {{- v }}", "aV");
    plain("-}} after", "{{ v -}} \n b", "Vb");
    plain("{#- before", "a \n {#- c #} b", "a b");
    plain("-#} after", "a {# c -#} \n b", "a b");
    plain("both sides", "a  {%- if t -%}  b  {%- endif -%}  c", "abc");
    plain("no space needed in block and comment tags", "a {%-if t-%} b {%-endif-%} {#-c-#} d", "abd");
    plain("other Unicode space stays", "a\u00a0{{- v -}}\u00a0b", "a\u00a0V\u00a0b");
    // The ends of the template.
    plain("start of template", " \n {{- v }}", "V");
    plain("end of template", "{{ v -}} \n ", "V");
    plain("only white space", " {#- -#} ", "");
    // Adjacent tags: a marker reaches only the white space touching its own tag.
    plain("adjacent tags", "{{ v -}}{{ v }} x", "VV x");
    plain("markers meeting", "{{ v -}}  {{- v }}", "VV");
    plain("through an empty body", "{% if t -%}  {%- endif %}|", "|");
    plain("after a dropped comment", "a {# c #} {{- v }}", "a V");
    // Variable tags need white space around the marker, so that numbers stay negative.
    plain("{{-1}} is minus one", "{{-1}}", "-1");
    plain("{{ -1 }} is minus one", " {{ -1 }} ", " -1 ");
    plain("{{-1 -}} trims after only", " {{-1 -}} x", " -1x");
    plain("subtraction-like filter argument", "{{ 5|add:-2 }}", "3");
    // Markers inside a verbatim body are its content; on its own tags they work.
    plain("verbatim body", "{% verbatim %} {{- v -}} {%- x %}{% endverbatim %}", " {{- v -}} {%- x %}");
    plain("verbatim tags", "a {%- verbatim -%} b {%- endverbatim -%} c", "abc");
    plain("comment block", "a {%- comment %} x {{- v -}} {% endcomment -%} b", "ab");
    // CRLF goes as a whole.
    plain("CRLF", "a\r\n{%- if t -%}\r\nb\r\n{%- endif %}\r\n", "ab\r\n");

    // With smart trim the lines are judged as written, and what either rule removes is gone.
    smart("alone on its line, marker after", "a\n  {% if t -%}\n  b\n{% endif %}\n", "ab\n");
    smart("alone on its line, marker before", "a \n  {%- if t %}\nb\n{% endif %}", "a\nb");
    smart("marker before does not make a tag alone", "a {%- if t %}\nb{% endif %}", "a\nb");
    smart("marker after, next tag alone on its line", "{{ v -}}\n  {% if t %}\nb{% endif %}", "V\nb");
    smart("without markers unchanged", "a\n  {% if t %}\nb\n{% endif %}\nc", "a\nb\nc");
    smart("CRLF", "a\r\n{%- if t -%}\r\nb{% endif %}", "ab");
}

void TestWhitespace::markers()
{
    QFETCH(QString, text);
    QFETCH(bool, smartTrim);
    QFETCH(QString, expected);

    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    engine.setSmartTrimEnabled(smartTrim);
    const Template t = engine.newTemplate(text, QStringLiteral("t"));
    QCOMPARE(t->errorString(), QString());
    Context c(QVariantHash{{QStringLiteral("v"), QStringLiteral("V")}, {QStringLiteral("t"), true}});
    QCOMPARE(t->render(&c), expected);
    QCOMPARE(t->error(), NoError);
}

// A marker is not part of the tag's content, so what remains is judged as before.
void TestWhitespace::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("position");

    QTest::newRow("empty variable") << QStringLiteral("x\n  {{- -}}") << int(EmptyVariableError) << u"t:2:3"_qs;
    QTest::newRow("empty block") << QStringLiteral("x {%--%}") << int(EmptyBlockTagError) << u"t:1:3"_qs;
    QTest::newRow("a lone minus") << QStringLiteral("{{-}}") << int(TagSyntaxError) << u"t:1:1"_qs;
    QTest::newRow("marker and unknown tag") << QStringLiteral(" \n\t{%- nosuch -%}") << int(InvalidBlockTagError)
                                            << u"t:2:2"_qs;
}

void TestWhitespace::errors()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, position);

    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    QLoggingCategory::setFilterRules(QStringLiteral("orbit.quillet.warning=false"));
    const Template t = engine.newTemplate(text, QStringLiteral("t"));
    QCOMPARE(int(t->error()), code);
    QCOMPARE(t->errorPosition().toString(), position);
}

QTEST_MAIN(TestWhitespace)
#include "tst_whitespace.moc"
