// The benchmark workloads: each main.html rendered against its context.json must give expected.txt exactly.
#include "jsoncontext.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>
#include <quillet/util.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

using namespace Quillet;

namespace
{

// An unreadable file comes back as an empty array, the same as an empty one, so callers have to
// check the content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

class TestWorkloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();

private:
    // Reports a mismatch through QFAIL, which returns from this helper alone; the caller has to
    // ask whether the test has failed.
    static void compareOutput(const QByteArray &actual, const QByteArray &expected);
};

void TestWorkloads::render_data()
{
    QTest::addColumn<QString>("folder");
    // The project's own workloads are always there; the kit's only beside the repository.
    QTest::newRow("filterchain") << QStringLiteral(QUILLET_OWN_WORKLOADS_DIR "/filterchain");
    const QString kit = QStringLiteral(QUILLET_WORKLOADS_DIR);
    const QDir root(kit);
    // The empty string is tested separately because a QDir made from it means the current
    // directory, which exists.
    if (kit.isEmpty() || !root.exists()) {
        qWarning("No kit workloads folder; configure with -DQUILLET_WORKLOADS_DIR=<folder>");
        return;
    }
    for (const char *name : {"page", "table", "compile", "text"})
        QTest::newRow(name) << root.filePath(QString::fromLatin1(name));
}

void TestWorkloads::render()
{
    QFETCH(QString, folder);
    const QDir dir(folder);
    QVERIFY2(dir.exists(), qPrintable(folder));

    const QByteArray text = readFile(dir.filePath(QStringLiteral("context.json")));
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(text, &parseError);
    // Covers malformed text, an unreadable file and valid JSON whose top level is not an object.
    QVERIFY2(json.isObject(), qPrintable(parseError.errorString()));
    const QByteArray expected = readFile(dir.filePath(QStringLiteral("expected.txt")));
    // An unreadable expected.txt also ends here, rather than as a misleading difference at byte 0.
    QVERIFY(!expected.isEmpty());

    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    auto loader = QSharedPointer<FileSystemTemplateLoader>::create();
    loader->setTemplateDirs({dir.filePath(QStringLiteral("templates"))});
    engine.addTemplateLoader(loader);

    const Template t = engine.loadByName(QStringLiteral("main.html"));
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
    // As quillet-render reads the context: converted to maps and lists, or kept in its text with an index.
    QVariantHash indexed;
    // The tool falls back to QJsonDocument when indexing is refused; here a refusal fails the
    // test, so the indexed form is really rendered.
    QVERIFY(indexJsonObject(text, &indexed));
    // One compiled template renders both forms, each with a fresh Context, so both must give the
    // same bytes.
    for (const QVariantHash &values : {jsonObjectToHash(json.object()), indexed}) {
        Context c(values);
        const QByteArray actual = t->render(&c).toUtf8();
        QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
        compareOutput(actual, expected);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestWorkloads::compareOutput(const QByteArray &actual, const QByteArray &expected)
{

    if (actual != expected) {
        // Ends at the first differing byte, or at the shorter length when one output is a prefix
        // of the other.
        int at = 0;
        while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
            ++at;
        // Counts the newlines before the difference: for expected "a\nb" and actual "a\nc", at is
        // 2, one newline precedes it, and the line is 2.
        const int line = expected.left(at).count('\n') + 1;
        QFAIL(qPrintable(QStringLiteral("output differs at byte %1 (line %2): expected \"%3\", got \"%4\"")
                             .arg(at)
                             .arg(line)
                             .arg(QString::fromUtf8(expected.mid(qMax(0, at - 40), 80)),
                                  QString::fromUtf8(actual.mid(qMax(0, at - 40), 80)))));
    }
}

QTEST_GUILESS_MAIN(TestWorkloads)

#include "tst_workloads.moc"
