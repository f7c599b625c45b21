// A realistic page: a child extending a base with blocks, an include, and a loop over 1,000 records.
#include "pagefixture.h"

#include <quillet/cachingloaderdecorator.h>
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>

#include <QtTest/QtTest>

using namespace Quillet;

class TestPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
};

void TestPage::render_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("1000 records") << 1000;
    QTest::newRow("no records") << 0;
}

void TestPage::render()
{
    QFETCH(int, records);
    const QString templates = QFINDTESTDATA("templates");
    QVERIFY(!templates.isEmpty());

    Engine engine;
    engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    auto loader = QSharedPointer<FileSystemTemplateLoader>::create();
    loader->setTemplateDirs({templates});
    engine.addTemplateLoader(QSharedPointer<CachingLoaderDecorator>::create(loader));

    const Template t = engine.loadByName(QStringLiteral("page.html"));
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
    const QVariantHash values = PageFixture::context(records);
    const QString expected = PageFixture::render(values);
    // Twice with one context: nothing of the first render may leak into the second.
    Context c(values);
    QCOMPARE(t->render(&c), expected);
    QCOMPARE(t->render(&c), expected);
    QVERIFY2(t->error() == NoError, qPrintable(t->errorString()));
}

QTEST_GUILESS_MAIN(TestPage)

#include "tst_page.moc"
