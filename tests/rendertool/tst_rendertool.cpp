// Runs the quillet-render binary as a process and checks its output, standard error and exit status.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

namespace
{

// The outcome of one finished, killed or never started process. The default values describe a run
// that gave no result, so a test that compares exitCode with 0 to 3 fails on it without a check of
// its own.
struct Result {
    // -1 means the process did not start or ran out of time, -2 that it crashed; other values come
    // from the process itself.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the binary to its end and blocks meanwhile: start, write the input, close it, wait, then
// collect both channels. Usable only for invocations that end by themselves; watch() therefore
// drives its own QProcess.
Result run(const QStringList &arguments, const QByteArray &input = QByteArray(), const QString &workDir = QString())
{
    QProcess p;
    // Without a workDir the child inherits the test's current directory, against which it resolves
    // relative arguments.
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(QUILLET_RENDER_BIN), arguments);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // The child sees the end of its input only once this channel is closed. With "-c -" it would
    // otherwise wait for more until the time limit below.
    p.closeWriteChannel();
    // The limit is in milliseconds, so one minute. QProcess buffers both output channels while it
    // waits, so a child that writes a lot does not block on a full pipe.
    if (!p.waitForFinished(60000)) {
        // What the child had written by now is dropped: the caller gets exitCode -1 and empty
        // texts.
        p.kill();
        return {};
    }
    Result r;
    // exitCode() means something only after a normal exit, so a crash gets -2, a value apart from
    // the -1 of a run without a result.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// QFINDTESTDATA looks relative to this source file, among other places, and gives an empty string
// when nothing is found. A missing fixture thus shows up as an odd argument in the command under
// test.
QString data(const QString &name)
{
    return QFINDTESTDATA(QStringLiteral("data/") + name);
}

// A file that cannot be opened reads as empty, so the comparison in the caller fails, provided the
// expected content is not empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named like another plus _data fills the
// table for that one. The class has no fields and each test starts its own processes, so the tests
// do not depend on their order.
class TestRenderTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cases_data();
    void cases();
    void help();
    void contextFromStandardInput();
    void outputFile();
    void timing();
    void watch();
    void exampleSite_data();
    void exampleSite();
    void checkSite_data();
    void checkSite();
};

// Builds the table for cases(): a command line, the exit status, the exact standard output and a
// pattern for standard error. Status 0 is a successful run, 1 a failed template or check, 2 a
// usage error, 3 a context file that cannot be used. A row with "-c" is run twice, so its
// expectations must hold for both ways of reading the context.
void TestRenderTool::cases_data()
{
    // Names and types of the columns must agree with the QFETCH calls in cases(), and the values
    // of each row with their order here.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    // An empty pattern matches only empty text, so rows that end in QString() require silence on
    // standard error. Braces, parentheses and carets quoted from a message need escaping here, but
    // not in the out column, which is compared literally.
    QTest::addColumn<QString>("err"); // a regular expression that standard error must match as a whole

    const QString tpl = data(QStringLiteral("tpl"));
    const QString d = QStringLiteral("-d");

    // "<b>" is not JSON, so -D keeps it as text, and rendering escapes it by default.
    QTest::newRow("string, escaped") << QStringList{QStringLiteral("-e"), QStringLiteral("Hello {{ name }}"),
                                                    QStringLiteral("-D"), QStringLiteral("name=<b>")}
                                     << 0 << QStringLiteral("Hello &lt;b&gt;") << QString();
    // The same template and value as above; only the option accounts for the unescaped output.
    QTest::newRow("no autoescape") << QStringList{QStringLiteral("--no-autoescape"), QStringLiteral("-e"),
                                                  QStringLiteral("Hello {{ name }}"), QStringLiteral("-D"),
                                                  QStringLiteral("name=<b>")}
                                   << 0 << QStringLiteral("Hello <b>") << QString();
    QTest::newRow("by name") << QStringList{d, tpl, QStringLiteral("-D"), QStringLiteral("name=Ann"),
                                            QStringLiteral("hello.html")}
                             << 0 << QStringLiteral("Hi Ann!") << QString();
    // 12345678901 does not fit in 32 bits and must still print as a whole number. The nothing
    // between two bars after the escaped string is a null.
    QTest::newRow("json types") << QStringList{d, tpl, QStringLiteral("-c"), data(QStringLiteral("types.json")),
                                               QStringLiteral("types.html")}
                                << 0 << QStringLiteral("42|12345678901|2.5|true|&lt;s&gt;||two|v") << QString();
    // -D reads JSON when the whole value parses as one JSON value, as the context file does; anything else, and
    // everything given to --define-string, stays text.
    const QString D = QStringLiteral("-D");
    // One template shows each JSON type: 41 is a number that add turns into 42, null triggers
    // default_if_none, false takes the "no" branch of yesno, and a quoted string loses its quotes.
    // Text inside an object is still escaped.
    QTest::newRow("define json")
        << QStringList{QStringLiteral("-e"),
                       QStringLiteral("{{ n|add:1 }}|{{ big }}|{{ d }}|{{ l.1 }}|{{ o.k }}|{{ z|default_if_none:\"none\" }}|"
                                      "{{ f|yesno }}|{{ q }}"),
                       D, QStringLiteral("n=41"), D, QStringLiteral("big=12345678901"), D, QStringLiteral("d=2.5"),
                       D, QStringLiteral("l=[1, \"two\"]"), D, QStringLiteral("o={\"k\": \"<v>\"}"), D,
                       QStringLiteral("z=null"), D, QStringLiteral("f=false"), D, QStringLiteral("q=\"quoted\"")}
        << 0 << QStringLiteral("42|12345678901|2.5|two|&lt;v&gt;|none|no|quoted") << QString();
    // Near misses of JSON: "1, 2" is two values, "{oops" is broken, and "True" is not the JSON
    // literal. "c=a=b" splits at the first equals sign, giving "a=b", and "e=" gives an empty text
    // that the default filter replaces.
    QTest::newRow("define text")
        << QStringList{QStringLiteral("-e"), QStringLiteral("{{ a }}|{{ b }}|{{ c }}|{{ e|default:\"empty\" }}|{{ w }}"),
                       D, QStringLiteral("a=1, 2"), D, QStringLiteral("b={oops"), D, QStringLiteral("c=a=b"), D,
                       QStringLiteral("e="), D, QStringLiteral("w=True")}
        << 0 << QStringLiteral("1, 2|{oops|a=b|empty|True") << QString();
    // The text "false" is not empty, so default leaves it alone, where the JSON value false would
    // be replaced. The text "41" still adds up to 42, as the filter converts it.
    QTest::newRow("define-string")
        << QStringList{QStringLiteral("-e"), QStringLiteral("{{ f|default:\"empty\" }}|{{ n|add:1 }}|{{ l }}"),
                       QStringLiteral("--define-string"), QStringLiteral("f=false"), QStringLiteral("--define-string"),
                       QStringLiteral("n=41"), QStringLiteral("--define-string"), QStringLiteral("l=[1]")}
        << 0 << QStringLiteral("false|42|[1]") << QString();
    // The file given with -c also has an i and an s; the values from the command line must win
    // over them, in both context modes.
    QTest::newRow("define overrides context")
        << QStringList{QStringLiteral("-c"), data(QStringLiteral("types.json")), QStringLiteral("-e"),
                       QStringLiteral("{{ i }}|{{ s }}"), D, QStringLiteral("i=[7]"), QStringLiteral("--define-string"),
                       QStringLiteral("s=7")}
        << 0 << QStringLiteral("[7]|7") << QString();
    // Lines that hold nothing but a tag vanish with their line break. Without the option the same
    // template would give "a\n\nb\n\nc".
    QTest::newRow("smart trim") << QStringList{QStringLiteral("--smart-trim"), QStringLiteral("-e"),
                                               QStringLiteral("a\n{% if 1 %}\nb\n{% endif %}\nc")}
                                << 0 << QStringLiteral("a\nb\nc") << QString();
    // Compared literally, so a new version number has to be entered here too.
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                             << QStringLiteral("quillet-render 0.1.0\n") << QString();

    // From here on come usage errors: status 2 and nothing on standard output. The ".*" after
    // "Try" may span lines, because cases() lets the dot match line breaks.
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << 2 << QString()
                                    << QStringLiteral("quillet-render: Unknown option 'bogus'.\nTry .*\n");
    QTest::newRow("missing name") << QStringList{} << 2 << QString()
                                  << QStringLiteral("quillet-render: missing template NAME\nTry .*\n");
    // The argument has no equals sign, so there is no name to split off.
    QTest::newRow("bad define") << QStringList{QStringLiteral("-D"), QStringLiteral("novalue"), QStringLiteral("x")}
                                << 2 << QString() << QStringLiteral("quillet-render: --define expects .*\nTry .*\n");
    // An equals sign alone is not enough: the name before it must not be empty.
    QTest::newRow("bad define-string")
        << QStringList{QStringLiteral("--define-string"), QStringLiteral("=x"), QStringLiteral("-e"), QStringLiteral("x")}
        << 2 << QString() << QStringLiteral("quillet-render: --define-string expects NAME=VALUE: =x\nTry .*\n");
    // The first directory exists, so the row shows that one good -d does not excuse a bad one.
    QTest::newRow("missing template directory")
        << QStringList{d, tpl, d, QStringLiteral("/nonexistent"), QStringLiteral("hello.html")} << 2 << QString()
        << QStringLiteral("quillet-render: template directory not found: /nonexistent\nTry .*\n");
    // The path exists but is a file, which has to be refused just like a missing directory.
    QTest::newRow("template directory is a file")
        << QStringList{d, data(QStringLiteral("types.json")), QStringLiteral("-e"), QStringLiteral("x")} << 2
        << QString() << QStringLiteral("quillet-render: template directory not found: .*types.json\nTry .*\n");
    QTest::newRow("bad repeat") << QStringList{QStringLiteral("--repeat"), QStringLiteral("zero"), QStringLiteral("x")}
                                << 2 << QString() << QStringLiteral("quillet-render: --repeat expects .*\nTry .*\n");
    QTest::newRow("watch and timing") << QStringList{QStringLiteral("--watch"), QStringLiteral("--timing"), d, tpl,
                                                     QStringLiteral("hello.html")}
                                      << 2 << QString() << QStringLiteral("quillet-render: --watch and --timing .*\nTry .*\n");
    // A context from standard input cannot be combined with watching, so this must end with a
    // usage error and not wait for input.
    QTest::newRow("watch stdin") << QStringList{QStringLiteral("--watch"), QStringLiteral("-c"), QStringLiteral("-"),
                                                QStringLiteral("-e"), QStringLiteral("x")}
                                 << 2 << QString() << QStringLiteral("quillet-render: --watch reads .*\nTry .*\n");

    // Undefined lookups and the checker.
    const QString e = QStringLiteral("-e");
    QTest::newRow("report undefined")
        << QStringList{QStringLiteral("--report-undefined"), e, QStringLiteral("{{ a }}{{ b|default:'x' }}\n {{ c.d }}{{ a }}")}
        << 0 << QStringLiteral("x\n ")
        << QStringLiteral("<string>:1:1: undefined variable 'a'\n<string>:2:2: undefined variable 'c.d'\n"
                          "<string>:2:11: undefined variable 'a'\n");
    // An undefined name in an if is allowed; printing it is not. The x takes column 1, the if tag
    // 10 characters and the endif tag 11, so the variable starts at column 23 and the caret
    // follows 22 spaces. The x was written before the stop and stays on standard output.
    QTest::newRow("strict")
        << QStringList{QStringLiteral("--strict"), e, QStringLiteral("x{% if a %}{% endif %}{{ a }}y")} << 1
        << QStringLiteral("x")
        << QStringLiteral("<string>:1:23: Undefined variable: a\nx\\{% if a %\\}\\{% endif %\\}\\{\\{ a \\}\\}y\n {22}\\^\n"
                          "quillet-render: <string>: UndefinedVariableError \\(9\\): Undefined variable: a\n");
    // The checker's report, problems included, goes to standard output and is compared literally.
    // The if tag is 10 characters long, hence column 11. The unknown filter is a problem and is
    // therefore absent from the list of filters.
    QTest::newRow("check a string")
        << QStringList{QStringLiteral("--check"), e, QStringLiteral("{% if a %}{{ a.b|nosuch }}{% endif %}")} << 1
        << QStringLiteral("<string>:1:11: Unknown filter: nosuch\n<string>: reaches: <string>\n<string>: reads: a, a.b\n"
                          "<string>: libraries: quillet_defaulttags, quillet_loadertags, quillet_defaultfilters\n"
                          "<string>: tags: if\n<string>: filters: \n")
        << QString();
    // A null is a value, so nothing under it is lacking.
    QTest::newRow("check and data")
        << QStringList{QStringLiteral("--check"), QStringLiteral("-c"), data(QStringLiteral("types.json")), e,
                       QStringLiteral("{{ i }}{{ big }}{{ d }}{{ b }}{{ s }}{{ n.x }}{{ list }}{{ missing.x }}")}
        << 1
        << QStringLiteral("<string>: reaches: <string>\n<string>: reads: b, big, d, i, list, missing.x, n.x, s\n"
                          "<string>: libraries: quillet_defaulttags, quillet_loadertags, quillet_defaultfilters\n"
                          "<string>: tags: \n<string>: filters: \n%1: lacks missing.x\n%1: no template reads obj\n")
               .arg(data(QStringLiteral("types.json")))
        << QString();
    // The second e merely fills the place of the template text; the expected message concerns the
    // two options alone.
    QTest::newRow("strict and report") << QStringList{QStringLiteral("--strict"), QStringLiteral("--report-undefined"), e, e}
                                       << 2 << QString() << QStringLiteral("quillet-render: --strict and .*\nTry .*\n");
    QTest::newRow("format without check") << QStringList{QStringLiteral("--format"), QStringLiteral("json"), e, e}
                                          << 2 << QString() << QStringLiteral("quillet-render: --format goes with --check\nTry .*\n");
    QTest::newRow("unknown format") << QStringList{QStringLiteral("--check"), QStringLiteral("--format"), QStringLiteral("xml"), e, e}
                                    << 2 << QString() << QStringLiteral("quillet-render: --format expects text or json: xml\nTry .*\n");

    // From here to the nulls rows, files given with -c. Trouble with such a file is status 3,
    // unlike the status 2 of a malformed command line.
    QTest::newRow("missing context file")
        << QStringList{QStringLiteral("-c"), QStringLiteral("/nonexistent/ctx.json"), QStringLiteral("-e"),
                       QStringLiteral("x")}
        << 3 << QString() << QStringLiteral("quillet-render: /nonexistent/ctx.json: cannot read: .*\n");
    // The file parses, but its top level is an array, which has no names to offer a template.
    QTest::newRow("context not an object")
        << QStringList{QStringLiteral("-c"), data(QStringLiteral("array.json")), QStringLiteral("-e"),
                       QStringLiteral("x")}
        << 3 << QString() << QStringLiteral("quillet-render: .*array.json: the context must be a JSON object\n");
    // What only QJsonDocument reads: equal keys (the last wins), half a surrogate pair; and its nesting limit.
    QTest::newRow("duplicate keys, surrogate")
        << QStringList{QStringLiteral("-c"), data(QStringLiteral("leftovers.json")), QStringLiteral("-e"),
                       QStringLiteral("{{ a }} {{ n }} {{ s|length }}")}
        << 0 << QStringLiteral("2 100000 2") << QString();
    // The offset depends on the bytes of deep.json, so reformatting that file changes the expected
    // number.
    QTest::newRow("nested too deep")
        << QStringList{QStringLiteral("-c"), data(QStringLiteral("deep.json")), QStringLiteral("-e"), QStringLiteral("x")}
        << 3 << QString()
        << QStringLiteral("quillet-render: .*deep.json: invalid JSON at offset 1029: too deeply nested document\n");
    // A null that is there is not a missing name, however deep; a null item of a list is not looked up by key.
    QTest::newRow("undefined under nulls")
        << QStringList{QStringLiteral("--report-undefined"), QStringLiteral("-c"), data(QStringLiteral("nulls.json")),
                       QStringLiteral("-e"),
                       QStringLiteral("{% for r in rows %}{{ r.a.b }}{{ r.a.b.c }}{{ r.c }};{% endfor %}{{ list.0 }}")}
        << 0 << QStringLiteral(";;")
        << QStringLiteral("<string>:1:44: undefined variable 'r.c'\n<string>:1:66: undefined variable 'list.0'\n");
    // Paths below a null, rows[].e.x and rows[].a.b.c, are not lacking, but rows[].a.d is, and
    // that alone makes the status 1: the template itself has no problem listed. "rows[]" stands
    // for the items of the list, and %1 is replaced by the path of the context file.
    QTest::newRow("check under nulls")
        << QStringList{QStringLiteral("--check"), QStringLiteral("-c"), data(QStringLiteral("nulls.json")),
                       QStringLiteral("-e"), QStringLiteral("{% for r in rows %}{{ r.e.x }}{{ r.a.b.c }}{{ r.a.d }}{% endfor %}")}
        << 1
        << QStringLiteral("<string>: reaches: <string>\n<string>: reads: rows, rows[].a.b.c, rows[].a.d, rows[].e.x\n"
                          "<string>: libraries: quillet_defaulttags, quillet_loadertags, quillet_defaultfilters\n"
                          "<string>: tags: for\n<string>: filters: \n%1: lacks rows[].a.d\n"
                          "%1: no template reads list\n")
               .arg(data(QStringLiteral("nulls.json")))
        << QString();
    QTest::newRow("bad index-context")
        << QStringList{QStringLiteral("--index-context"), QStringLiteral("sometimes"), QStringLiteral("-e"),
                       QStringLiteral("x")}
        << 2 << QString()
        << QStringLiteral("quillet-render: --index-context expects auto, always or never: sometimes\nTry .*\n");
    // Like the nesting row, this ties the expected offset to the exact bytes of its fixture.
    QTest::newRow("bad json") << QStringList{QStringLiteral("-c"), data(QStringLiteral("bad.json")),
                                             QStringLiteral("-e"), QStringLiteral("x")}
                              << 3 << QString()
                              << QStringLiteral("quillet-render: .*bad.json: invalid JSON at offset 10: unterminated object\n");

    // No template was found, so there is no place and no source line to show, only the final
    // message.
    QTest::newRow("unknown template")
        << QStringList{d, tpl, QStringLiteral("nope.html")} << 1 << QString()
        << QStringLiteral("quillet-render: nope.html: TagSyntaxError \\(6\\): Template not found, nope.html\n");
    QTest::newRow("template error")
        << QStringList{d, tpl, QStringLiteral("broken.html")} << 1 << QString()
        << QStringLiteral("broken.html:1:2: Unknown filter: nosuchfilter, line 0, broken.html\n"
                          "a\\{\\{ 5\\|nosuchfilter \\}\\}\n"
                          " \\^\n"
                          "quillet-render: broken.html: UnknownFilterError \\(5\\): Unknown filter: nosuchfilter, "
                          "line 0, broken.html\n");
    // The caret copies tabs and counts a character outside the BMP once.
    QTest::newRow("caret after a tab and wide characters")
        << QStringList{QStringLiteral("-e"), QString::fromUtf8("x\n\t\xf0\x9f\x98\x80\xc3\xa9{{ }}")} << 1 << QString()
        << QString::fromUtf8("<string>:2:4: Empty variable before \"\", line 1, <string>\n\t\xf0\x9f\x98\x80\xc3\xa9\\{\\{ \\}\\}\n"
                             "\t  \\^\nquillet-render: [^\n]+\n");
    // The place first, the source line with a caret, then the chain.
    QTest::newRow("error in an included template")
        << QStringList{d, tpl, QStringLiteral("including.html")} << 1 << QStringLiteral("Top\n\t")
        << QStringLiteral("broken.html:1:2: 'include' could not load 'broken.html': Unknown filter: nosuchfilter, "
                          "line 0, broken.html\n"
                          "a\\{\\{ 5\\|nosuchfilter \\}\\}\n"
                          " \\^\n"
                          "  included from including.html:2:2\n"
                          "quillet-render: including.html: UnknownFilterError \\(5\\): [^\n]+\n");
    // The tag starts the template, so the caret stands in the first column with no space before
    // it.
    QTest::newRow("empty variable")
        << QStringList{QStringLiteral("-e"), QStringLiteral("{{ }}")} << 1 << QString()
        << QStringLiteral("<string>:1:1: Empty variable before \"\", line 0, <string>\n\\{\\{ \\}\\}\n\\^\n"
                          "quillet-render: <string>: EmptyVariableError \\(1\\): Empty variable before \"\", "
                          "line 0, <string>\n");
    // A missing library adds where the engine looked: the -p paths first, then the built-in ones.
    const QStringList plugins{QStringLiteral("-p"), QStringLiteral("/x/a"), QStringLiteral("-p"), QStringLiteral("/x/b")};
    // Shared by the next two rows. The order of the two -p directories is fixed, as is the
    // subdirectory added to each; the built-in paths after them depend on the installation, so any
    // text is accepted there.
    const QString searched =
        QStringLiteral("quillet-render: searched for tag libraries in: /x/a/orbit6/quillet, /x/b/orbit6/quillet, [^\n]+\n");
    // The library comes from -l and not from a tag, so no template position precedes the message.
    QTest::newRow("unknown library")
        << plugins + QStringList{QStringLiteral("-l"), QStringLiteral("nosuchlib"), QStringLiteral("-e"), QStringLiteral("x")}
        << 1 << QString()
        << QStringLiteral("quillet-render: <string>: TagSyntaxError \\(6\\): Plugin library 'nosuchlib' not found\\.\n")
            + searched;
    // The same failure caused by a tag: now a place, the source line and a caret come first, and
    // the message gains the line and the template's name.
    QTest::newRow("unknown library of a load tag")
        << plugins + QStringList{QStringLiteral("-e"), QStringLiteral("{% load nosuchlib %}")} << 1 << QString()
        << QStringLiteral("<string>:1:1: [^\n]+\n[^\n]+\n\\^\n"
                          "quillet-render: <string>: TagSyntaxError \\(6\\): Plugin library 'nosuchlib' not found\\., "
                          "line 0, <string>\n")
            + searched;
    // Limits: the output up to the stop stays on standard output.
    const QString loop = QStringLiteral("{% range 100 as i %}{{ i }}{% endrange %}");
    // The complete output of the loop, "0123" and so on up to "99", for the row in which both
    // limits are just sufficient.
    QString counted;
    for (int i = 0; i < 100; ++i)
        counted += QString::number(i);
    // The numbers 0 to 9 fill the ten characters exactly; the 10 that follows would exceed them
    // and must not be written even in part. The pattern leaves the reported column open.
    QTest::newRow("max-output") << QStringList{QStringLiteral("--max-output"), QStringLiteral("10"), QStringLiteral("-e"), loop}
                                << 1 << QStringLiteral("0123456789")
                                << QStringLiteral("[^\n]+:\\d+:\\d+: [^\n]+\n[^\n]*\n *\\^\n"
                          "quillet-render: <string>: RenderLimitError \\(7\\): Render stopped: output limit "
                                                  "of 10 characters reached, line 0, <string>\n");
    // Three nodes around the loop and three in its body: text before and after each tag, empty ones included.
    QTest::newRow("max-iterations and max-nodes, reached")
        << QStringList{QStringLiteral("--max-iterations"), QStringLiteral("100"), QStringLiteral("--max-nodes"),
                       QStringLiteral("303"), QStringLiteral("-e"), loop}
        << 0 << counted << QString();
    // The four nodes are the empty text before the loop, the loop itself, the empty text at the
    // start of its body and the variable. That prints "0", and the fifth node stops the render.
    QTest::newRow("max-nodes") << QStringList{QStringLiteral("--max-nodes"), QStringLiteral("4"), QStringLiteral("-e"), loop}
                               << 1 << QStringLiteral("0")
                               << QStringLiteral("[^\n]+:\\d+:\\d+: [^\n]+\n[^\n]*\n *\\^\n"
                          "quillet-render: <string>: RenderLimitError \\(7\\): Render stopped: node limit "
                                                 "of 4 rendered nodes reached, line 0, <string>\n");
    // The option takes seconds and the message gives milliseconds, so 0.1 becomes 100 ms. Two
    // nested loops of a million turns each cannot finish in that time, and their empty bodies
    // print nothing.
    QTest::newRow("timeout") << QStringList{QStringLiteral("--timeout"), QStringLiteral("0.1"), QStringLiteral("-e"),
                                            QStringLiteral("{% range 1000000 as i %}{% range 1000000 as j %}{% endrange %}"
                                                           "{% endrange %}")}
                             << 1 << QString()
                             << QStringLiteral("[^\n]+:\\d+:\\d+: [^\n]+\n[^\n]*\n *\\^\n"
                          "quillet-render: <string>: RenderLimitError \\(7\\): Render stopped: time limit "
                                               "of 100 ms reached, line 0, <string>\n");
    // "-1" must be taken as the value of the option, not as another option, for this message to
    // appear.
    QTest::newRow("bad max-iterations") << QStringList{QStringLiteral("--max-iterations"), QStringLiteral("-1"), QStringLiteral("x")}
                                        << 2 << QString() << QStringLiteral("quillet-render: --max-iterations expects a number of 0 or more: -1\n.*");
    QTest::newRow("bad timeout") << QStringList{QStringLiteral("--timeout"), QStringLiteral("soon"), QStringLiteral("x")} << 2
                                 << QString() << QStringLiteral("quillet-render: --timeout expects seconds from 0 to 2000000: soon\n.*");
    // Only the engine's own message: a message that quotes the same words from the template adds nothing.
    QTest::newRow("quoted library message")
        << QStringList{QStringLiteral("-e"), QStringLiteral("{% now \"Plugin library 'x' not found.\" a b %}")} << 1
        << QString()
        << QStringLiteral("<string>:1:1: [^\n]+\n[^\n]+\n\\^\n"
                          "quillet-render: <string>: TagSyntaxError \\(6\\): 'now' statements [^\n]+\n");
    // --untrusted on templates written to get past it.
    const QStringList untrusted{QStringLiteral("--untrusted"), d, data(QStringLiteral("hostile"))};
    // Shows that the profile still lets an ordinary page render: the name is printed twice,
    // escaped both times.
    QTest::newRow("untrusted: a page within the profile")
        << untrusted + QStringList{QStringLiteral("-D"), QStringLiteral("name=<Ada>"), QStringLiteral("page.html")} << 0
        << QStringLiteral("Hello &lt;Ada&gt;: [&lt;Ada&gt;]\n") << QString();
    // The error must be the policy's, number 11, and not a library that merely could not be found,
    // which would be number 6.
    QTest::newRow("untrusted: script dropped among the templates")
        << untrusted + QStringList{QStringLiteral("script.html")} << 1 << QString()
        << QStringLiteral("[^\n]+:\\d+:\\d+: [^\n]+\n[^\n]*\n *\\^\n"
                          "quillet-render: script.html: PolicyError \\(11\\): Template policy 'untrusted' denies the "
                          "library 'dropped', line 0, script.html\n");
    // No template directory is given, so the refusal rests on the library's name alone.
    QTest::newRow("untrusted: the script tag library by name")
        << QStringList{QStringLiteral("--untrusted"), QStringLiteral("-e"), QStringLiteral("{% load quillet_scriptabletags %}")}
        << 1 << QString()
        << QStringLiteral("[^\n]+:\\d+:\\d+: [^\n]+\n[^\n]*\n *\\^\n"
                          "quillet-render: <string>: PolicyError \\(11\\): Template policy 'untrusted' denies the "
                          "library 'quillet_scriptabletags', line 0, <string>\n");
    QTest::newRow("untrusted: a library outside the standard ones")
        << untrusted + QStringList{QStringLiteral("plugin.html")} << 1 << QString()
        << QStringLiteral("[^\n]+:\\d+:\\d+: [^\n]+\n[^\n]*\n *\\^\n"
                          "quillet-render: plugin.html: PolicyError \\(11\\): Template policy 'untrusted' denies the "
                          "library 'quillet_testtags', line 0, plugin.html\n");
    // The "a" before the tag is already written, since the include is resolved during rendering.
    // The failure is an ordinary template not found, not a policy error.
    QTest::newRow("untrusted: include outside the template directory")
        << untrusted + QStringList{QStringLiteral("outside.html")} << 1 << QStringLiteral("a")
        << QStringLiteral("[^\n]+:\\d+:\\d+: [^\n]+\n[^\n]*\n *\\^\n"
                          "quillet-render: outside.html: TagSyntaxError \\(6\\): 'include' could not load "
                          "'../tpl/hello.html': Template not found, ../tpl/hello.html\n");
    // Which budget runs out first can depend on the speed of the machine, so the pattern accepts
    // any limit.
    QTest::newRow("untrusted: a billion loop iterations")
        << untrusted + QStringList{QStringLiteral("loops.html")} << 1 << QString()
        << QStringLiteral("[^\n]+:\\d+:\\d+: [^\n]+\n[^\n]*\n *\\^\n"
                          "quillet-render: loops.html: RenderLimitError \\(7\\): Render stopped: [^\n]+ limit of [^\n]+, "
                          "line 0, loops.html\n");
    // Ten turns print the digits 0 to 9 and the eleventh is stopped. The message must name 10, the
    // given number, and not a budget of the profile.
    QTest::newRow("untrusted: a budget given on the command line wins")
        << QStringList{QStringLiteral("--untrusted"), QStringLiteral("--max-iterations"), QStringLiteral("10"),
                       QStringLiteral("-e"), QStringLiteral("{% range 20 as i %}{{ i }}{% endrange %}")}
        << 1 << QStringLiteral("0123456789")
        << QStringLiteral("[^\n]+:\\d+:\\d+: [^\n]+\n[^\n]*\n *\\^\n"
                          "quillet-render: <string>: RenderLimitError \\(7\\): Render stopped: loop iteration limit of 10 "
                          "iterations reached, line 0, <string>\n");
    // Even with the script tag library made a default library, and a script among the default libraries.
    QTest::newRow("untrusted: no script runs")
        << untrusted + QStringList{QStringLiteral("-l"), QStringLiteral("quillet_scriptabletags"), QStringLiteral("-l"),
                                   QStringLiteral("dropped"), QStringLiteral("page.html")}
        << 1 << QString()
        << QStringLiteral("quillet-render: page.html: PolicyError \\(11\\): Template policy 'untrusted' denies the "
                          "script library 'dropped'\n");
    // The two options contradict each other, so this is a usage error before anything is rendered.
    QTest::newRow("untrusted with scripts")
        << QStringList{QStringLiteral("--untrusted"), QStringLiteral("--scripts"), QStringLiteral("-e"), QStringLiteral("x")}
        << 2 << QString()
        << QStringLiteral("quillet-render: --untrusted runs no script libraries: leave out --scripts\nTry .*\n");
}

// Runs one row of the table, twice if it has a context file, and holds each run to the same
// expectations. The first failed check leaves the function, so a second run happens only if the
// first one passed.
void TestRenderTool::cases()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // anchoredPattern() makes the expression cover the whole text, so extra lines on standard
    // error fail a row. The option lets a dot match line breaks as well; patterns that must stay
    // within a line use [^\n] instead.
    const QRegularExpression errPattern(QRegularExpression::anchoredPattern(err),
                                        QRegularExpression::DotMatchesEverythingOption);
    QList<QStringList> runs{arguments};
    // A context read into an index gives the same output and the same errors as one converted to maps and lists.
    if (arguments.contains(QStringLiteral("-c")))
        runs.append(QStringList{QStringLiteral("--index-context"), QStringLiteral("always")} + arguments);
    // as_const keeps the loop from detaching the Qt container, which a range-for over a non-const
    // one may do.
    for (const QStringList &runArguments : std::as_const(runs)) {
        const Result r = run(runArguments);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, out);
        // The message is the actual standard error, as a failed match alone would not show what
        // the program wrote.
        QVERIFY2(errPattern.match(r.err).hasMatch(), qPrintable(r.err));
    }
}

// Asking for help is a success: status 0, with the text on standard output and nothing on standard
// error.
void TestRenderTool::help()
{
    const Result r = run({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    // Only these fragments are fixed, the rest of the wording is free. The leading spaces belong
    // to them, so the indentation of the status list is checked too.
    for (const char *expected : {"--define-string", "Exit statuses:", "  0  rendered", "  1  the template failed",
                                 "  2  usage error", "  3  a file could not", "Examples:\n  quillet-render "}) {
        // Passing the fragment as the message names the one that is missing.
        QVERIFY2(r.out.contains(QLatin1String(expected)), expected);
    }
}

// "-" stands for standard input, which run() fills and then closes. The text has characters
// outside ASCII, so the test covers decoding on the way in and encoding on the way out.
void TestRenderTool::contextFromStandardInput()
{
    const Result r = run({QStringLiteral("-c"), QStringLiteral("-"), QStringLiteral("-e"), QStringLiteral("{{ a.b }}")},
                         QByteArrayLiteral("{\"a\": {\"b\": \"\xc3\xa9t\xc3\xa9\"}}"));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QStringLiteral("\u00e9t\u00e9"));
}

// Covers -o three times: a successful render, a failing one and a path that cannot be created.
void TestRenderTool::outputFile()
{
    // The directory and its contents are removed when tmp goes out of scope, also after a failed
    // check.
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("out.html"));
    Result r = run({QStringLiteral("-o"), file, QStringLiteral("-e"), QStringLiteral("ok")});
    QCOMPARE(r.exitCode, 0);
    // With -o the page goes to the file alone and is not repeated on standard output.
    QVERIFY(r.out.isEmpty());
    QCOMPARE(readFile(file), QByteArray("ok"));

    // A failed render leaves no file behind.
    const QString failed = tmp.filePath(QStringLiteral("failed.html"));
    // The empty variable is the template's fault, so the status is 1, not the 3 of a file problem.
    r = run({QStringLiteral("-o"), failed, QStringLiteral("-e"), QStringLiteral("{{ }}")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!QFile::exists(failed));

    // The directories do not exist, so opening the output fails although the template is fine.
    // Only the prefix of the message is checked, since the rest may carry the system's own
    // wording.
    r = run({QStringLiteral("-o"), tmp.filePath(QStringLiteral("no/such/dir/out.html")), QStringLiteral("-e"),
             QStringLiteral("ok")});
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.startsWith(QStringLiteral("quillet-render: ")), qPrintable(r.err));
}

void TestRenderTool::timing()
{
    const Result r = run({QStringLiteral("-d"), data(QStringLiteral("tpl")), QStringLiteral("-c"),
                          data(QStringLiteral("loop.json")), QStringLiteral("--repeat"), QStringLiteral("3"),
                          QStringLiteral("--timing"), QStringLiteral("loop.html")});
    // broken.html lies in the same directory: compiling every file stops at it.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("broken.html: UnknownFilterError (5)")), qPrintable(r.err));

    // A directory of its own keeps broken.html out of the compilation.
    QTemporaryDir tmp;
    QVERIFY(QFile::copy(data(QStringLiteral("tpl/loop.html")), tmp.filePath(QStringLiteral("loop.html"))));
    const Result ok = run({QStringLiteral("-d"), tmp.path(), QStringLiteral("-c"), data(QStringLiteral("loop.json")),
                           QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("--timing"),
                           QStringLiteral("loop.html")});
    QCOMPARE(ok.exitCode, 0);
    // Three repetitions still write the page once.
    QCOMPARE(ok.out, QStringLiteral("1;2;3;"));
    // The page "1;2;3;" has six bytes, hence output_bytes=6. The two durations vary from run to
    // run, so any digits will do, and further key=value pairs may follow on the same line.
    const QRegularExpression line(QStringLiteral("^compile_ns=(\\d+) render_ns_median=(\\d+) output_bytes=6( \\S+=\\S+)*\n$"));
    QVERIFY2(line.match(ok.err).hasMatch(), qPrintable(ok.err));

    // A relative directory: the files are still compiled by their names inside it.
    QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("tpl")));
    // The file is moved, not copied, so loop.html can now be found only by way of the
    // subdirectory.
    QVERIFY(QFile::rename(tmp.filePath(QStringLiteral("loop.html")), tmp.filePath(QStringLiteral("tpl/loop.html"))));
    // The child runs in the temporary directory, where "tpl" resolves; the context file lies
    // elsewhere and is named by the path that data() gives.
    const Result relative = run({QStringLiteral("-d"), QStringLiteral("tpl"), QStringLiteral("-c"),
                                 data(QStringLiteral("loop.json")), QStringLiteral("--repeat"), QStringLiteral("3"),
                                 QStringLiteral("--timing"), QStringLiteral("loop.html")},
                                QByteArray(), tmp.path());
    QCOMPARE(relative.exitCode, 0);
    QCOMPARE(relative.out, QStringLiteral("1;2;3;"));
}

// Keeps one process running, changes its files one at a time and waits after each change for the
// render it causes. run() does not fit, as it waits for the process to end.
void TestRenderTool::watch()
{
    QTemporaryDir tmp;
    // Replaces the content of a file and tells whether all of it was accepted. The QFile is closed
    // on return, so the content has been flushed before the test starts waiting.
    const auto write = [&tmp](const char *name, const QByteArray &content) {
        QFile f(tmp.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
    };
    // The page depends on an included file and on the context, so there are three files whose
    // change must cause a render. The first output is "one1;".
    QVERIFY(write("page.html", "{% include 'part.html' %}{{ x }};"));
    QVERIFY(write("part.html", "one"));
    QVERIFY(write("data.json", "{\"x\": 1}"));

    // Declared after tmp and so destroyed before it: when a check fails early, the child is
    // stopped before its directory is removed.
    QProcess p;
    p.start(QStringLiteral(QUILLET_RENDER_BIN), {QStringLiteral("--watch"), QStringLiteral("-d"), tmp.path(),
                                                   QStringLiteral("-c"), tmp.filePath(QStringLiteral("data.json")),
                                                   QStringLiteral("page.html")});
    QVERIFY(p.waitForStarted());
    // Both buffers gather everything since the start, so the expected texts below grow with each
    // step.
    QByteArray out;
    QByteArray err;
    // Each render is written after the one before.
    const auto waitFor = [&](const QByteArray &expectedOut, const QByteArray &expectedErr = QByteArray()) {
        // Twenty seconds for each call, not for the whole test.
        QDeadlineTimer deadline(20000);
        // Standard output must be equal, so a render too many also fails the test once the time is
        // up. Standard error need only contain the text; the empty default is contained in
        // anything, which leaves the output to decide.
        while (out != expectedOut || !err.contains(expectedErr)) {
            // A process that has ended can bring no more output, so there is no point in waiting
            // for the deadline.
            if (deadline.hasExpired() || p.state() != QProcess::Running)
                return false;
            // This waits for standard output only. The short timeout lets the loop come round and
            // collect what arrived on standard error meanwhile.
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
            err += p.readAllStandardError();
        }
        return true;
    };
    // The first render must be seen before a file changes; otherwise the program might read the
    // new content at once and "one1;" would never appear.
    QVERIFY2(waitFor("one1;"), out.constData());
    QVERIFY(write("part.html", "two")); // an included file
    QVERIFY2(waitFor("one1;two1;"), out.constData());
    QVERIFY(write("data.json", "{\"x\": 2}")); // the context
    QVERIFY2(waitFor("one1;two1;two2;"), out.constData());
    // An error is reported, and watching goes on.
    QVERIFY(write("page.html", "{{ }}"));
    // The failed render adds nothing to standard output, so the expected text is the old one and
    // the new message decides. On failure err is the more useful text to show.
    QVERIFY2(waitFor("one1;two1;two2;", "page.html: EmptyVariableError (1)"), err.constData());
    // The new page has neither the include nor the variable, so its output is just "fixed;".
    QVERIFY(write("page.html", "fixed;"));
    QVERIFY2(waitFor("one1;two1;two2;fixed;"), out.constData());
    // One faulty save must give one report. Counting after the next good render includes any
    // repeat written before it.
    QCOMPARE(err.count("EmptyVariableError"), 1);
    // Watching does not end by itself, so the process is killed, and waited for so that p is not
    // destroyed while it still runs.
    p.kill();
    p.waitForFinished();
}

// Makes one row for each file two levels below the expected directory, so a page or locale is
// added to the test by adding its file, with no change here.
void TestRenderTool::exampleSite_data()
{
    // expected/<locale>/<page> is the page rendered with that locale.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("page");
    const QDir expected(QStringLiteral(QUILLET_EXAMPLES_DIR "/site/expected"));
    // Without NoDotAndDotDot the listing would include the directory itself and its parent as
    // locales.
    for (const QString &locale : expected.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString &page : QDir(expected.filePath(locale)).entryList(QDir::Files))
            QTest::newRow(qPrintable(locale + QLatin1Char('/') + page)) << locale << page;
    }
}

// Renders one page of the example site with its scripts, plugins and translations, and compares it
// with the stored page.
void TestRenderTool::exampleSite()
{
    QFETCH(QString, locale);
    QFETCH(QString, page);
    const QString site = QStringLiteral(QUILLET_EXAMPLES_DIR "/site");
    // Templates, data and plugins come from the examples directory, but the translations from the
    // build directory, so these must have been built before the test runs.
    const Result r = run({QStringLiteral("-d"), site + QStringLiteral("/templates"), QStringLiteral("-c"),
                          site + QStringLiteral("/data.json"), QStringLiteral("--scripts"), QStringLiteral("-p"),
                          site + QStringLiteral("/plugins"), QStringLiteral("--locale"), locale,
                          QStringLiteral("--translations"), QStringLiteral(QUILLET_BUILD_DIR "/examples/site/translations"),
                          QStringLiteral("--translation-prefix"), QStringLiteral("site_"), page});
    // Checked before the status, so that a failure shows the program's message and not just a
    // number.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QString::fromUtf8(readFile(site + QStringLiteral("/expected/") + locale + QLatin1Char('/') + page)));
}

// Rows for checkSite(): a template directory, the status, the places of the problems and the names
// the data lacks. The two lists are compared in order, so their entries must stand as the report
// gives them.
void TestRenderTool::checkSite_data()
{
    QTest::addColumn<QString>("templates");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QStringList>("missing");

    QTest::newRow("site") << QStringLiteral(QUILLET_EXAMPLES_DIR "/site/templates") << 0 << QStringList()
                          << QStringList();
    // Called directly, since data() would put "data/" in front of the path. The places are
    // template, line and column; base.html appears although only index.html and about.html are
    // named on the command line.
    QTest::newRow("broken copy")
        << QFINDTESTDATA("../check/broken") << 1
        << QStringList{u"index.html:8:36"_qs, u"index.html:8:109"_qs, u"base.html:8:1"_qs, u"about.html:6:1"_qs}
        << QStringList{u"news[].titel"_qs, u"person.bio"_qs, u"person.name"_qs};
}

// The form editors and CI read: every problem of both pages in one run, and what the data lacks.
void TestRenderTool::checkSite()
{
    QFETCH(QString, templates);
    QFETCH(int, exitCode);
    QFETCH(QStringList, problems);
    QFETCH(QStringList, missing);
    // Data and plugins are the site's own in both rows; only the templates differ. Names missing
    // in the second row therefore come from what its templates read.
    const QString site = QStringLiteral(QUILLET_EXAMPLES_DIR "/site");
    const Result r = run({QStringLiteral("--check"), QStringLiteral("--format"), QStringLiteral("json"),
                          QStringLiteral("-d"), templates, QStringLiteral("-c"), site + QStringLiteral("/data.json"),
                          QStringLiteral("--scripts"), QStringLiteral("-p"), site + QStringLiteral("/plugins"),
                          QStringLiteral("index.html"), QStringLiteral("about.html")});
    // Problems found by the check are part of the report on standard output, so standard error
    // stays empty even with status 1.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, exitCode);
    // Output that is not valid JSON gives an empty object here, and the checks below then fail for
    // either row: the first on "clean", the second on its list of places.
    const QJsonObject report = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(report.value(u"clean"_qs).toBool(), exitCode == 0);
    QStringList found;
    for (const QJsonValue &page : report.value(u"templates"_qs).toArray()) {
        for (const QJsonValue &problem : page.toObject().value(u"problems"_qs).toArray()) {
            const QJsonObject p = problem.toObject();
            const QString place = QStringLiteral("%1:%2:%3").arg(p.value(u"template"_qs).toString())
                                      .arg(p.value(u"line"_qs).toInt()).arg(p.value(u"column"_qs).toInt());
            // Both pages may report the same place in a template they share; it is kept once.
            if (!found.contains(place))
                found.append(place);
        }
    }
    QCOMPARE(found, problems);
    // toVariant() turns the JSON array into a list of variants, which toStringList() makes
    // comparable with the column.
    QCOMPARE(report.value(u"missing"_qs).toVariant().toStringList(), missing);
    // Both pages together read every key of the data.
    QCOMPARE(report.value(u"unread"_qs).toArray().size(), 0);
}

// Creates a QCoreApplication, which QProcess needs for its work, but no GUI, so the test runs
// without a display.
QTEST_GUILESS_MAIN(TestRenderTool)

#include "tst_rendertool.moc"
