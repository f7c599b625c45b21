// Replays every input the fuzz targets once failed on, in the targets' own surroundings: no crash, errors as error states.
#include "fuzzfixture.h"
#include "jsoncontext.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/exception.h>
#include <quillet/filterexpression.h>
#include <quillet/parser.h>
#include <quillet/template.h>
#include <quillet/variable.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtTest/QtTest>

using namespace Quillet;

// File names start with the target that found them: "template-", "expression-", "json-" or "loader-".
class TestRegressions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void replay_data();
    void replay();
    void messagesQuoteInputVerbatim_data();
    void messagesQuoteInputVerbatim();

private:
    void checkState(const Template &t);
    void replayTemplate(const QString &text);
    void replayExpression(const QString &text);
    void replayJson(const QByteArray &data);
    void replayLoader(const QString &name);

    QScopedPointer<Engine> m_engine;
};

void TestRegressions::initTestCase()
{
    // Every failing input logs its error; the checks below read the error state instead.
    QLoggingCategory::setFilterRules(QStringLiteral("orbit.quillet*=false"));
    m_engine.reset(new Engine);
    fuzz::configureEngine(m_engine.data(), QStringLiteral(QUILLET_BUILD_LIB_DIR));
}

void TestRegressions::replay_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(QUILLET_REGRESSION_INPUTS));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // A missing directory also gives an empty list, so a wrong path fails here and does not pass
    // for a run without findings.
    QVERIFY(!files.isEmpty());
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << dir.filePath(file);
}

void TestRegressions::replay()
{
    QFETCH(QString, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    // Takes the text before the first dash, so "json-deep-nesting" gives "json". A name without a
    // dash comes back whole and, unless it is itself a target's name, ends in the QFAIL below.
    const QString kind = QFileInfo(path).fileName().section(QLatin1Char('-'), 0, 0);
    try {
        if (kind == QLatin1String("template"))
            replayTemplate(QString::fromUtf8(data));
        else if (kind == QLatin1String("expression"))
            replayExpression(QString::fromUtf8(data));
        else if (kind == QLatin1String("json"))
            replayJson(data);
        else if (kind == QLatin1String("loader"))
            replayLoader(QString::fromUtf8(data));
        else
            QFAIL("the file name does not say which target found it");
    } catch (const Exception &e) {
        // The library has to turn its errors into the template's error state, so even its own
        // Exception counts as a failure once it gets this far.
        QFAIL(qPrintable(QStringLiteral("an Exception left the template: %1").arg(e.message())));
    } catch (...) {
        QFAIL("a foreign exception left the library");
    }
}

// Holds after compiling and after rendering alike: a message is there exactly when there is an
// error. A text that fails to compile still gives a template object, which carries the failure.
void TestRegressions::checkState(const Template &t)
{
    QVERIFY(t);
    QVERIFY(t->error() >= NoError && t->error() <= TagSyntaxError);
    QCOMPARE(t->errorString().isEmpty(), t->error() == NoError);
}

void TestRegressions::replayTemplate(const QString &text)
{
    // Two passes cover both values of both settings: the first has smart trim off and escaping on,
    // the second the reverse. The text is compiled anew in each, after the engine's setting is
    // changed.
    for (bool smartTrim : {false, true}) {
        m_engine->setSmartTrimEnabled(smartTrim);
        const Template t = m_engine->newTemplate(text, QStringLiteral("regression"));
        checkState(t);
        Context context(fuzz::fixedValues());
        context.setAutoEscape(!smartTrim);
        (void)t->render(&context);
        checkState(t);
    }
    // The last pass leaves smart trim on, and later rows use the same engine.
    m_engine->setSmartTrimEnabled(false);
}

void TestRegressions::replayExpression(const QString &text)
{
    // An empty template and a parser without tokens are enough to build an expression directly.
    // The owner is declared first, so it outlives the parser that points to it.
    TemplateImpl owner(m_engine.data());
    Parser parser({}, &owner);
    Context context(fuzz::fixedValues());
    // The constructors may refuse the text, with an Exception only.
    try {
        const FilterExpression fe(text, &parser);
        (void)fe.resolve(&context);
        (void)fe.isTrue(&context);
        (void)fe.toList(&context);
    } catch (const Exception &e) {
        QVERIFY(!e.message().isEmpty());
    }
    // A block of its own, so a text refused as a filter expression is still tried as a plain
    // variable.
    try {
        const Variable v(text);
        (void)v.resolve(&context);
    } catch (const Exception &e) {
        QVERIFY(!e.message().isEmpty());
    }
}

void TestRegressions::replayJson(const QByteArray &data)
{
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    // Broken JSON gives a null document, which is no object either, so such input ends here once
    // parsing it has survived.
    if (!doc.isObject())
        return;
    const QVariantHash values = jsonObjectToHash(doc.object());
    for (const QString &text : fuzz::jsonContextTemplates()) {
        // These templates are fixed, so an error here would not come from the input; only
        // rendering meets its values.
        const Template t = m_engine->newTemplate(text, QStringLiteral("regression"));
        QCOMPARE(t->error(), NoError);
        Context context(values);
        (void)t->render(&context);
        checkState(t);
    }
}

void TestRegressions::messagesQuoteInputVerbatim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Placeholders in template text or names once took the line number and name meant for the message's own.
    QTest::newRow("tag error") << QStringLiteral("{% now \"%1%2\" a b %}")
                               << QStringLiteral("'now' statements should use the form 'now \"format\" [as name]': "
                                                 "now \"%1%2\" a b, line 0, t%1");
    QTest::newRow("empty variable inside a tag")
        << QStringLiteral("{% for x in y %}{{ }}%1 %2{% endfor %}")
        << QStringLiteral("Empty variable before \"%1 %2\", line 0, t%1");
    QTest::newRow("remainder") << QStringLiteral("{{ a|default:\"x\":\"%1\" }}")
                               << QStringLiteral("Could not parse the remainder, :\"%1\" from a|default:\"x\":\"%1\", "
                                                 "line 0, t%1");
}

void TestRegressions::messagesQuoteInputVerbatim()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // The name holds a placeholder too. Filling a message by chained arg() calls would search the
    // text already put in, and a line number could land in the quoted "%1".
    const Template t = m_engine->newTemplate(text, QStringLiteral("t%1"));
    QVERIFY(t->error() != NoError);
    QCOMPARE(t->errorString(), message);
}

void TestRegressions::replayLoader(const QString &name)
{
    // Built by the first loader row and kept for later ones. check() returns null when nothing is
    // wrong, otherwise the text to report.
    static const fuzz::LoaderTree tree;
    const char *fault = tree.check(name, m_engine.data());
    QVERIFY2(!fault, fault);
}

QTEST_GUILESS_MAIN(TestRegressions)

#include "tst_regressions.moc"
