// The code blocks of README.md and docs/*.md compile and behave as shown.
//
// The build is installed into a temporary prefix and the blocks are built against it, as a reader would build
// them. An HTML comment on the line before a block's opening fence says how the block is taken:
//
//   ```cpp without a comment   a whole file. With a main() it is a program that is built and run (exit status 0);
//                               with <!-- check: output below --> its standard output must be the text of the next
//                               fenced block.
//   <!-- check: fragment -->    a piece of a file. Chunks separated by blank lines that begin with class, struct,
//                               enum, static, using, namespace, template or Q_DECLARE_, or that hold a function
//                               definition (a line "{"), go at file scope, in order; the other chunks are statements,
//                               in a block of a function whose parameters are the names pages use without declaring
//                               them: engine, context, t, page, files, userObject, path. #include lines go to the
//                               top. Built, not run. The umbrella header and the usual QtCore headers come first.
//   <!-- check: piece N of X --> piece N of the plug-in X: the pieces, in the order of N, make one file (after the
//                               umbrella header and `using namespace Quillet;`), built as a plug-in module.
//   ```cmake                    a project when it has project(), else the lines of one after a project(),
//                               find_package(Quillet) and add_executable(myapp main.cpp). Configured and built
//                               against the installation, with an empty file for every other source it names.
//   <!-- check: renders -->     before a block of examples "TEMPLATE → OUTPUT": each is compiled and rendered and
//                               must give OUTPUT (trimmed; "(nothing)" is no output, "\n" a line break). A template
//                               may take several lines, up to the one with the arrow, and "(name = JSON)" after it
//                               adds to its context; a blank line separates examples. Indented lines after the
//                               arrow go on with OUTPUT, from the column of its first line when indented that far
//                               with spaces, else whole (a tab is output, also right after the arrow);
//                               "⟶ error N: MESSAGE" at its end is the error the render records. A comment
//                               <!-- check: context JSON --> anywhere on a page sets the context of what follows;
//                               <!-- check: templates JSON --> (names and texts) and <!-- check: template NAME -->
//                               before a block add templates its examples can load.
//                               Instead of the arrow, a line may give OUTPUT per localizer after two spaces or
//                               more: "TEMPLATE   plain, en_US: OUTPUT   de_DE + catalog: OUTPUT"; plain is the
//                               context's own localizer, en_US and de_DE a QtLocalizer for that locale, and
//                               "de_DE + catalog" one that also loads the catalog below; an arrow means plain.
//                               A renders comment before a table checks every "`TEMPLATE` → `OUTPUT`" (or
//                               "→ (nothing)") in its rows whose template holds {{ or {%: "`name` = `JSON`" in a row
//                               binds a name for the row's examples (in the header, for the whole table), and a
//                               parenthesis ending in "auto-escaping off)" renders the row without escaping.
//                               A no-break space in a render's output compares as a plain space.
//   <!-- check: catalog -->     before a Qt .ts file: built with lrelease, it is the catalog "site" of the locale it
//                               names, for the examples' "+ catalog" localizer.
//
// Shell, text and other blocks are not checked. A wrong block is mended in the page, not here.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/qtlocalizer.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>
#include <quillet/util.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <map>

namespace
{

struct Block {
    QString page; // relative to the source directory
    int line = 0; // of the first line of code, from 1
    QString language;
    QString check; // the text of the comment before it, without "check:"
    QStringList code;
    QString following; // the text of the next fenced block
    QVariantHash context; // the page's context at this block
    QVariantHash templates; // the templates the page's examples load, by name
    QString id() const { return page + QLatin1Char(':') + QString::number(line); }
    // Whether a compiler message is about this block.
    bool isNamedIn(const QString &message) const
    {
        if (!message.startsWith(page + QLatin1Char(':')))
            return false;
        const int at = message.section(QLatin1Char(':'), 1, 1).toInt();
        return at >= line && at < line + code.size();
    }
};

QList<Block> readBlocks()
{
    const QDir source(QStringLiteral(QUILLET_SOURCE_DIR));
    QStringList pages{QStringLiteral("README.md")};
    for (const QString &name : QDir(source.filePath(QStringLiteral("docs"))).entryList({QStringLiteral("*.md")},
                                                                                        QDir::Files, QDir::Name))
        pages << QStringLiteral("docs/") + name;

    static const QRegularExpression checkComment(QStringLiteral("^<!--\\s*check:\\s*(.*?)\\s*-->\\s*$"));
    QList<Block> blocks;
    for (const QString &page : std::as_const(pages)) {
        QFile f(source.filePath(page));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        QVariantHash context;
        QVariantHash templates;
        QString pendingCheck;
        qsizetype open = -1; // the block being read
        qsizetype waiting = -1; // a block that takes the text of the next one
        qsizetype table = -1; // the table being read
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (open >= 0) {
                if (line.startsWith(QLatin1String("```"))) {
                    if (waiting >= 0 && waiting != open) {
                        blocks[waiting].following = blocks.at(open).code.join(QLatin1Char('\n'));
                        waiting = -1;
                    }
                    if (blocks.at(open).check == QLatin1String("output below"))
                        waiting = open;
                    if (blocks.at(open).check.startsWith(QLatin1String("template ")))
                        templates.insert(blocks.at(open).check.mid(9), blocks.at(open).code.join(QLatin1Char('\n')));
                    open = -1;
                } else {
                    blocks[open].code << line;
                }
                continue;
            }
            const QRegularExpressionMatch m = checkComment.match(line);
            if (m.hasMatch()) {
                const QString check = m.captured(1);
                if (check.startsWith(QLatin1String("context ")))
                    context = QJsonDocument::fromJson(check.mid(8).toUtf8()).toVariant().toHash();
                else if (check.startsWith(QLatin1String("templates ")))
                    templates.insert(QJsonDocument::fromJson(check.mid(10).toUtf8()).toVariant().toHash());
                else
                    pendingCheck = check;
                continue;
            }
            // A table after a check comment is taken whole, its rows as the lines of a block.
            if (line.startsWith(QLatin1Char('|')) && (table >= 0 || !pendingCheck.isEmpty())) {
                if (table < 0) {
                    Block b;
                    b.page = page;
                    b.line = i + 1;
                    b.language = QStringLiteral("table");
                    b.check = pendingCheck;
                    b.context = context;
                    b.templates = templates;
                    table = blocks.size();
                    blocks.append(b);
                    pendingCheck.clear();
                }
                blocks[table].code << line;
                continue;
            }
            table = -1;
            if (line.startsWith(QLatin1String("```"))) {
                Block b;
                b.page = page;
                b.line = i + 2;
                b.language = line.mid(3).trimmed();
                b.check = pendingCheck;
                b.context = context;
                b.templates = templates;
                open = blocks.size();
                blocks.append(b);
                pendingCheck.clear();
                continue;
            }
            if (!line.trimmed().isEmpty())
                pendingCheck.clear();
        }
    }
    return blocks;
}

// A program, a fragment or a plug-in, as a file of the generated project.
struct Unit {
    QString target;
    QString kind; // "program", "file", "plugin"
    QList<const Block *> blocks; // it is made of
    QString text;
    QString expectedOutput; // programs shown with their output
    bool checkOutput = false;
};

QString lineDirective(const Block &b)
{
    return QStringLiteral("#line %1 \"%2\"\n").arg(b.line).arg(b.page);
}

const char prelude[] = R"(#include <quillet/quillet.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTextStream>
#include <algorithm>
)";

bool isDeclarationChunk(const QStringList &chunk)
{
    static const QRegularExpression starts(
        QStringLiteral("^(class |struct |enum |static |using |namespace |template|Q_DECLARE_)"));
    for (const QString &line : chunk) {
        if (line == QLatin1String("{"))
            return true;
    }
    for (const QString &line : chunk) {
        if (line.startsWith(QLatin1String("//")) || line.trimmed().isEmpty())
            continue;
        return starts.match(line).hasMatch();
    }
    return false;
}

QString fragmentText(const Block &b, const QString &function)
{
    QString includes;
    QString declarations;
    QString statements;
    QStringList chunk;
    int chunkStart = 0;
    int depth = 0;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        const QString text = QStringLiteral("#line %1 \"%2\"\n").arg(b.line + chunkStart).arg(b.page)
            + chunk.join(QLatin1Char('\n')) + QLatin1Char('\n');
        (isDeclarationChunk(chunk) ? declarations : statements) += text;
        chunk.clear();
    };
    for (int i = 0; i < b.code.size(); ++i) {
        const QString &line = b.code.at(i);
        if (line.startsWith(QLatin1String("#include"))) {
            includes += line + QLatin1Char('\n');
            continue;
        }
        if (line.trimmed().isEmpty() && depth == 0) {
            flush();
            continue;
        }
        if (chunk.isEmpty())
            chunkStart = i;
        chunk << line;
        depth += line.count(QLatin1Char('{')) - line.count(QLatin1Char('}'));
    }
    flush();
    return QString::fromLatin1(prelude) + includes + declarations
        + QStringLiteral("\n[[maybe_unused]] void %1(Quillet::Engine &engine, Quillet::Context &context, "
                         "const Quillet::Template &t, const Quillet::Template &page, "
                         "const QSharedPointer<Quillet::FileSystemTemplateLoader> &files, QObject *userObject, "
                         "const QString &path)\n{\n    Q_UNUSED(engine) Q_UNUSED(context) Q_UNUSED(t) Q_UNUSED(page) "
                         "Q_UNUSED(files) Q_UNUSED(userObject) Q_UNUSED(path)\n    {\n")
              .arg(function)
        + statements + QStringLiteral("    }\n}\n");
}

QList<Unit> makeUnits(const QList<Block> &blocks)
{
    QList<Unit> units;
    std::map<QString, std::map<int, const Block *>> plugins;
    static const QRegularExpression pieceOf(QStringLiteral("^piece (\\d+) of (\\w+)$"));
    for (const Block &b : blocks) {
        if (b.language != QLatin1String("cpp"))
            continue;
        const QRegularExpressionMatch piece = pieceOf.match(b.check);
        if (piece.hasMatch()) {
            plugins[piece.captured(2)][piece.captured(1).toInt()] = &b;
            continue;
        }
        Unit u;
        u.target = QStringLiteral("block%1").arg(units.size());
        u.blocks << &b;
        if (b.check == QLatin1String("fragment")) {
            u.kind = QStringLiteral("file");
            u.text = fragmentText(b, u.target);
        } else {
            const QString code = b.code.join(QLatin1Char('\n')) + QLatin1Char('\n');
            u.kind = code.contains(QLatin1String("int main(")) ? QStringLiteral("program") : QStringLiteral("file");
            u.text = lineDirective(b) + code;
            u.checkOutput = b.check == QLatin1String("output below");
            u.expectedOutput = b.following;
        }
        units.append(u);
    }
    for (const auto &[name, pieces] : plugins) {
        Unit u;
        u.target = name;
        u.kind = QStringLiteral("plugin");
        u.text = QString::fromLatin1(prelude) + QStringLiteral("using namespace Quillet;\n");
        for (const auto &[n, b] : pieces) {
            u.blocks << b;
            u.text += lineDirective(*b) + b->code.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        units.append(u);
    }
    // Classes with meta-objects in a .cpp file need the file's moc output.
    for (Unit &u : units) {
        if (u.text.contains(QLatin1String("Q_OBJECT")) || u.text.contains(QLatin1String("Q_GADGET")))
            u.text += QStringLiteral("\n#include \"%1.moc\"\n").arg(u.target);
    }
    return units;
}

bool writeFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) && f.write(text.toUtf8()) >= 0;
}

struct Run {
    bool ok = false;
    QString output;
};

Run runProcess(const QString &program, const QStringList &arguments, const QString &workDir = QString())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // As a reader's shell would be: nothing points at the build.
    env.remove(QStringLiteral("QT_PLUGIN_PATH"));
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return {false, QStringLiteral("timed out: ") + program};
    }
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, QString::fromUtf8(p.readAll())};
}

QString cmake()
{
    return QStringLiteral(QUILLET_CMAKE_COMMAND);
}

// The lines of a build log about a unit's blocks, or its end when none names them.
QString logFor(const QString &log, const Unit &u)
{
    QStringList lines;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        for (const Block *b : u.blocks) {
            if (b->isNamedIn(line)) {
                lines << line;
                break;
            }
        }
    }
    return lines.isEmpty() ? log.right(4000) : lines.join(QLatin1Char('\n'));
}

} // namespace

class TestDocs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cppBlocks_data();
    void cppBlocks();
    void cmakeBlocks_data();
    void cmakeBlocks();
    void renderedExamples_data();
    void renderedExamples();

private:
    QTemporaryDir m_work;
    QList<Block> m_blocks;
    QList<Unit> m_units;
    QString m_prefix;
    QString m_buildLog;
    QString m_catalogDir; // <locale>/site.qm, built from the page's catalog
    bool m_built = false;
};

void TestDocs::initTestCase()
{
    QVERIFY(m_work.isValid());
    m_blocks = readBlocks();
    QVERIFY(!m_blocks.isEmpty());
    m_units = makeUnits(m_blocks);

    for (const Block &b : std::as_const(m_blocks)) {
        if (b.check != QLatin1String("catalog"))
            continue;
        static const QRegularExpression language(QStringLiteral("<TS [^>]*language=\"(\\w+)\""));
        const QString ts = b.code.join(QLatin1Char('\n'));
        const QString locale = language.match(ts).captured(1);
        QVERIFY2(!locale.isEmpty(), qPrintable(b.id() + QStringLiteral(": the catalog names no language")));
        const QString dir = m_work.filePath(QStringLiteral("catalog"));
        QVERIFY(writeFile(dir + QStringLiteral("/site.ts"), ts));
        QVERIFY(QDir().mkpath(dir + QLatin1Char('/') + locale));
        const Run release = runProcess(QStringLiteral(QUILLET_LRELEASE),
                                       {dir + QStringLiteral("/site.ts"), QStringLiteral("-qm"),
                                        dir + QLatin1Char('/') + locale + QStringLiteral("/site.qm")});
        QVERIFY2(release.ok, qPrintable(release.output));
        m_catalogDir = dir;
    }

    m_prefix = m_work.filePath(QStringLiteral("install"));
    const Run install = runProcess(cmake(), {QStringLiteral("--install"), QStringLiteral(QUILLET_BUILD_DIR),
                                             QStringLiteral("--prefix"), m_prefix});
    QVERIFY2(install.ok, qPrintable(install.output));

    // One project for every C++ unit, built at once; each unit's row then looks for what it should have made.
    const QString dir = m_work.filePath(QStringLiteral("cpp"));
    QString lists = QStringLiteral("cmake_minimum_required(VERSION 3.25)\nproject(docs LANGUAGES CXX)\n"
                                   "set(CMAKE_CXX_STANDARD 17)\nset(CMAKE_AUTOMOC ON)\n"
                                   "find_package(Quillet CONFIG REQUIRED)\n");
    for (const Unit &u : std::as_const(m_units)) {
        const QString file = u.target + QStringLiteral(".cpp");
        QVERIFY(writeFile(dir + QLatin1Char('/') + file, u.text));
        if (u.kind == QLatin1String("program"))
            lists += QStringLiteral("add_executable(%1 %2)\n").arg(u.target, file);
        else if (u.kind == QLatin1String("plugin"))
            lists += QStringLiteral("add_library(%1 MODULE %2)\n").arg(u.target, file);
        else
            lists += QStringLiteral("add_library(%1 STATIC %2)\n").arg(u.target, file);
        lists += QStringLiteral("target_link_libraries(%1 PRIVATE Quillet::Quillet)\n").arg(u.target);
    }
    QVERIFY(writeFile(dir + QStringLiteral("/CMakeLists.txt"), lists));
    const Run configure = runProcess(cmake(), {QStringLiteral("-S"), dir, QStringLiteral("-B"), dir + QStringLiteral("/build"),
                                               QStringLiteral("-G"), QStringLiteral("Ninja"),
                                               QStringLiteral("-DCMAKE_CXX_COMPILER=" QUILLET_CXX_COMPILER),
                                               QStringLiteral("-DCMAKE_PREFIX_PATH=") + m_prefix});
    QVERIFY2(configure.ok, qPrintable(configure.output));
    const Run build = runProcess(cmake(), {QStringLiteral("--build"), dir + QStringLiteral("/build"),
                                           QStringLiteral("--parallel"), QStringLiteral("4"), QStringLiteral("--"),
                                           QStringLiteral("-k"), QStringLiteral("0")});
    m_buildLog = build.output;
    m_built = true;
}

void TestDocs::cppBlocks_data()
{
    QTest::addColumn<int>("unit");
    for (int i = 0; i < m_units.size(); ++i) {
        QStringList ids;
        for (const Block *b : m_units.at(i).blocks)
            ids << b->id();
        QTest::newRow(qPrintable(ids.join(QLatin1Char(' ')))) << i;
    }
}

void TestDocs::cppBlocks()
{
    QFETCH(int, unit);
    QVERIFY(m_built);
    const Unit &u = m_units.at(unit);
    const QString build = m_work.filePath(QStringLiteral("cpp/build/"));
    const QString artifact = u.kind == QLatin1String("program") ? build + u.target
        : u.kind == QLatin1String("plugin")                    ? build + QStringLiteral("lib") + u.target + QStringLiteral(".so")
                                                                : build + QStringLiteral("lib") + u.target + QStringLiteral(".a");
    QVERIFY2(QFile::exists(artifact), qPrintable(logFor(m_buildLog, u)));
    if (u.kind != QLatin1String("program"))
        return;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_PLUGIN_PATH"));
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    p.setProcessEnvironment(env);
    p.start(artifact, {});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err));
    if (u.checkOutput)
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), u.expectedOutput.trimmed());
}

void TestDocs::cmakeBlocks_data()
{
    QTest::addColumn<int>("block");
    for (int i = 0; i < m_blocks.size(); ++i) {
        if (m_blocks.at(i).language == QLatin1String("cmake"))
            QTest::newRow(qPrintable(m_blocks.at(i).id())) << i;
    }
}

void TestDocs::cmakeBlocks()
{
    QFETCH(int, block);
    const Block &b = m_blocks.at(block);
    const QString dir = m_work.filePath(QStringLiteral("cmake%1").arg(block));
    QString text = b.code.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (!text.contains(QLatin1String("project("))) {
        text = QStringLiteral("cmake_minimum_required(VERSION 3.25)\nproject(docs LANGUAGES CXX)\n"
                              "set(CMAKE_CXX_STANDARD 17)\nfind_package(Quillet CONFIG REQUIRED)\n"
                              "add_executable(myapp main.cpp)\n")
            + text;
    }
    QVERIFY(writeFile(dir + QStringLiteral("/CMakeLists.txt"), text));
    static const QRegularExpression source(QStringLiteral("\\b([\\w-]+\\.(?:cpp|h))\\b"));
    for (auto it = source.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        QVERIFY(writeFile(dir + QLatin1Char('/') + name,
                          name == QLatin1String("main.cpp") ? QStringLiteral("int main() { return 0; }\n") : QString()));
    }
    const Run configure = runProcess(cmake(), {QStringLiteral("-S"), dir, QStringLiteral("-B"), dir + QStringLiteral("/build"),
                                               QStringLiteral("-G"), QStringLiteral("Ninja"),
                                               QStringLiteral("-DCMAKE_CXX_COMPILER=" QUILLET_CXX_COMPILER),
                                               QStringLiteral("-DCMAKE_PREFIX_PATH=") + m_prefix});
    QVERIFY2(configure.ok, qPrintable(configure.output));
    const Run build = runProcess(cmake(), {QStringLiteral("--build"), dir + QStringLiteral("/build")});
    QVERIFY2(build.ok, qPrintable(build.output));
}

namespace
{

// One example: its expected text as a page shows it, "⟶ error N: MESSAGE" included.
void addRenderRow(const QString &name, const QString &templateText, const QVariantHash &context,
                  const QVariantHash &templates, QString expected, const QString &localizer = QString(),
                  bool autoEscape = true)
{
    static const QRegularExpression error(QStringLiteral("^(.*?)\\s*⟶ error (\\d+): (.*)$"));
    int code = -1;
    QString message;
    const QRegularExpressionMatch e = error.match(expected);
    if (e.hasMatch()) {
        expected = e.captured(1);
        code = e.captured(2).toInt();
        message = e.captured(3);
    }
    if (expected == QLatin1String("(nothing)"))
        expected.clear();
    expected.replace(QLatin1String("\\n"), QLatin1String("\n"));
    QTest::newRow(qPrintable(name)) << templateText << context << templates << expected << code << message
                                    << localizer << autoEscape;
}

// A JSON value as the page writes it, or an invalid QVariant.
QVariant jsonValue(const QString &text)
{
    const QJsonDocument value = QJsonDocument::fromJson('[' + text.toUtf8() + ']');
    return value.isArray() && value.array().size() == 1 ? value.array().first().toVariant() : QVariant();
}

void addTableRows(const Block &b)
{
    static const QRegularExpression example(
        QStringLiteral("`([^`]*\\{[{%][^`]*)` → (?:`([^`]*)`|\\(nothing\\))"));
    static const QRegularExpression binding(QStringLiteral("`(\\w+)` = `([^`]*)`"));
    QVariantHash tableContext = b.context;
    for (int r = 0; r < b.code.size(); ++r) {
        const QString &row = b.code.at(r);
        QVariantHash context = r == 0 ? b.context : tableContext;
        for (auto it = binding.globalMatch(row); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QVariant value = jsonValue(m.captured(2));
            if (value.isValid())
                context.insert(m.captured(1), value);
        }
        if (r == 0) {
            tableContext = context; // names bound in the header hold for the whole table
            continue;
        }
        const bool autoEscape = !row.contains(QLatin1String("auto-escaping off)"));
        int n = 0;
        for (auto it = example.globalMatch(row); it.hasNext(); ++n) {
            const QRegularExpressionMatch m = it.next();
            addRenderRow(QStringLiteral("%1:%2 #%3").arg(b.page).arg(b.line + r).arg(n + 1), m.captured(1), context,
                         b.templates, m.capturedLength(2) ? m.captured(2) : QStringLiteral("(nothing)"), QString(),
                         autoEscape);
        }
    }
}

} // namespace

void TestDocs::renderedExamples_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QVariantHash>("context");
    QTest::addColumn<QVariantHash>("templates");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("errorCode"); // -1: none
    QTest::addColumn<QString>("errorMessage");
    QTest::addColumn<QString>("localizer"); // empty: the plain one
    QTest::addColumn<bool>("autoEscape");
    // Only a space after the arrow is layout: a tab there is output.
    static const QRegularExpression arrow(QStringLiteral("^(.*?)\\s*(?:→|(?=⟶)) ?(.*)$"));
    static const QRegularExpression binding(QStringLiteral("^(.*?)\\s*\\((\\w+) = (.*)\\)\\s*$"));
    static const QString names = QStringLiteral("(?:plain|en_US|de_DE(?: \\+ catalog)?)");
    static const QString labels = QStringLiteral("%1(?:, %1)*").arg(names);
    static const QRegularExpression labelled(QStringLiteral("^(.*?)\\s{2,}(%1: .*)$").arg(labels));
    static const QRegularExpression byLocalizer(
        QStringLiteral("(%1): (.*?)(?=\\s{2,}%1: |\\s*$)").arg(labels));
    for (const Block &b : std::as_const(m_blocks)) {
        if (b.check != QLatin1String("renders"))
            continue;
        if (b.language == QLatin1String("table")) {
            addTableRows(b);
            continue;
        }
        QStringList pending;
        QVariantHash context = b.context;
        // The example whose output may go on over the next, indented lines.
        int outputLine = -1;
        int outputColumn = 0;
        QStringList output;
        const auto addExample = [&] {
            if (outputLine < 0)
                return;
            addRenderRow(QStringLiteral("%1:%2").arg(b.page).arg(b.line + outputLine), pending.join(QLatin1Char('\n')),
                         context, b.templates, output.join(QLatin1Char('\n')).trimmed());
            pending.clear();
            output.clear();
            context = b.context;
            outputLine = -1;
        };
        for (int i = 0; i < b.code.size(); ++i) {
            const QString &line = b.code.at(i);
            if (line.trimmed().isEmpty()) {
                addExample();
                pending.clear();
                context = b.context;
                continue;
            }
            const QRegularExpressionMatch byName = labelled.match(line);
            if (byName.hasMatch()) {
                addExample();
                if (!byName.captured(1).trimmed().isEmpty())
                    pending << byName.captured(1);
                for (auto it = byLocalizer.globalMatch(byName.captured(2)); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    for (const QString &name : m.captured(1).split(QStringLiteral(", ")))
                        addRenderRow(QStringLiteral("%1:%2 %3").arg(b.page).arg(b.line + i).arg(name),
                                     pending.join(QLatin1Char('\n')), context, b.templates, m.captured(2), name);
                }
                pending.clear();
                context = b.context;
                continue;
            }
            const QRegularExpressionMatch m = arrow.match(line);
            if (outputLine >= 0 && !m.hasMatch() && line.front().isSpace()) {
                const bool aligned = line.left(outputColumn).count(QLatin1Char(' ')) == outputColumn;
                output << (aligned ? line.mid(outputColumn) : line);
                continue;
            }
            addExample();
            QString left = m.hasMatch() ? m.captured(1) : line;
            const QRegularExpressionMatch bound = binding.match(left);
            if (bound.hasMatch()) {
                const QVariant value = jsonValue(bound.captured(3));
                if (value.isValid()) {
                    context.insert(bound.captured(2), value);
                    left = bound.captured(1);
                }
            }
            while (!left.isEmpty() && left.back().isSpace())
                left.chop(1);
            if (!left.trimmed().isEmpty())
                pending << left;
            if (!m.hasMatch())
                continue;
            outputLine = i;
            outputColumn = m.capturedStart(2);
            output << m.captured(2);
        }
        addExample();
    }
}

void TestDocs::renderedExamples()
{
    QFETCH(QString, templateText);
    QFETCH(QVariantHash, context);
    QFETCH(QVariantHash, templates);
    QFETCH(QString, expected);
    QFETCH(int, errorCode);
    QFETCH(QString, errorMessage);
    QFETCH(QString, localizer);
    QFETCH(bool, autoEscape);
    Quillet::Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    engine.addDefaultLibrary(QStringLiteral("quillet_i18ntags"));
    auto loader = QSharedPointer<Quillet::InMemoryTemplateLoader>::create();
    for (auto it = templates.cbegin(); it != templates.cend(); ++it)
        loader->setTemplate(it.key(), it.value().toString());
    engine.addTemplateLoader(loader);
    const Quillet::Template t = engine.newTemplate(templateText, QStringLiteral("t"));
    QVERIFY2(t->error() == Quillet::NoError, qPrintable(t->errorString()));
    // JSON maps come as QVariantMap, lists as QVariantList, as the page's values read.
    QVariantHash values;
    for (auto it = context.cbegin(); it != context.cend(); ++it)
        values.insert(it.key(), Quillet::templateValue(it.value()));
    Quillet::Context c(values);
    c.setAutoEscape(autoEscape);
    if (!localizer.isEmpty() && localizer != QLatin1String("plain")) {
        auto qt = QSharedPointer<Quillet::QtLocalizer>::create(QLocale(localizer.left(5)));
        if (localizer.endsWith(QLatin1String("catalog"))) {
            QVERIFY2(!m_catalogDir.isEmpty(), "no block is marked as the catalog");
            qt->loadCatalog(m_catalogDir, QStringLiteral("site"));
        }
        c.setLocalizer(qt);
    }
    const QString out = t->render(&c);
    if (errorCode >= 0) {
        QCOMPARE(int(t->error()), errorCode);
        QCOMPARE(t->errorString(), errorMessage);
    } else {
        QVERIFY2(t->error() == Quillet::NoError, qPrintable(t->errorString()));
    }
    // Pages show a no-break space as a plain one.
    QCOMPARE(out.trimmed().replace(QChar(0xa0), QLatin1Char(' ')), expected);
}

QTEST_GUILESS_MAIN(TestDocs)

#include "tst_docs.moc"
