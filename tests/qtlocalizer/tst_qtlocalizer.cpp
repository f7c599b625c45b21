// Tests of QtLocalizer: locale stack, formatting, translators and theme catalogs.
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/qtlocalizer.h>
#include <quillet/templateloader.h>

#include <QtCore/QTranslator>
#include <QtTest/QtTest>

using namespace Quillet;

namespace
{
// Compares what QtLocalizer returns with QLocale's own formatting and with translations read from
// catalog files below a directory that the build passes in as a string literal. Each test builds
// its own localizer, so pushed locales and loaded catalogs do not carry over; the process-wide
// default locale, set before the first test, is shared. A call is answered for the locale on top
// of the localizer's stack, and which translator replies depends on the order in which locales are
// pushed and catalogs loaded. The last test reaches the same lookups through a themed file loader
// and a rendered template.
const QString catalogDir = QStringLiteral(CATALOG_DIR);
}

class TestQtLocalizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void formatting_data();
    void formatting();
    void localeStack();
    void emptyStack();
    void money_data();
    void money();

    void untranslatedMessages();
    void themeCatalogs();
    void catalogOrder();
    void catalogsCoverKnownLocalesOnly();
    void applicationTranslators();
    void installedTranslatorSuppressesSystemOnes();
    void localeNamesAreNotPaths_data();
    void localeNamesAreNotPaths();
    void templateThroughThemedLoader();
};

void TestQtLocalizer::initTestCase()
{
    // Fixes what QLocale() means, so that the fallback checked in emptyStack() does not vary with
    // the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestQtLocalizer::formatting_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *name : {"fr_FR", "de_DE", "en_US", "en_GB"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestQtLocalizer::formatting()
{
    QFETCH(QString, locale);
    const QLocale l(locale);
    QtLocalizer localizer(l);
    QCOMPARE(localizer.currentLocale(), locale);
    // A number with a fraction gets two decimals, 1,234.50 in en_US, while the whole number below
    // gets none.
    QCOMPARE(localizer.localizeNumber(1234.5), l.toString(1234.5, 'f', 2));
    QCOMPARE(localizer.localizeNumber(1234567), l.toString(1234567));
    const QDate date(2026, 12, 22);
    const QTime time(13, 45, 7);
    QCOMPARE(localizer.localizeDate(date, QLocale::LongFormat), l.toString(date, QLocale::LongFormat));
    QCOMPARE(localizer.localizeTime(time, QLocale::ShortFormat), l.toString(time, QLocale::ShortFormat));
    QCOMPARE(localizer.localizeDateTime(QDateTime(date, time), QLocale::ShortFormat),
             l.toString(QDateTime(date, time), QLocale::ShortFormat));
    // localize() dispatches through the same operations.
    QCOMPARE(localizer.localize(QVariant(2.5)), l.toString(2.5, 'f', 2));
    QCOMPARE(localizer.localize(QVariant(date)), l.toString(date, QLocale::ShortFormat));
}

void TestQtLocalizer::localeStack()
{
    // The constructor's locale is the bottom of the stack, so two pushes and two pops lead back to
    // it.
    QtLocalizer localizer(QLocale(QStringLiteral("fr_FR")));
    localizer.pushLocale(QStringLiteral("de_DE"));
    QCOMPARE(localizer.currentLocale(), QStringLiteral("de_DE"));
    QCOMPARE(localizer.localizeNumber(3.14159), QStringLiteral("3,14"));
    localizer.pushLocale(QStringLiteral("en_US"));
    QCOMPARE(localizer.localizeNumber(3.14159), QStringLiteral("3.14"));
    localizer.popLocale();
    localizer.popLocale();
    QCOMPARE(localizer.currentLocale(), QStringLiteral("fr_FR"));
}

void TestQtLocalizer::emptyStack()
{
    QtLocalizer localizer(QLocale(QStringLiteral("fr_FR")));
    localizer.popLocale();
    // The expected warning has to be announced before the call that logs it, and each announcement
    // covers one message, hence the repeat below.
    QTest::ignoreMessage(QtWarningMsg, "Invalid Locale");
    QCOMPARE(localizer.currentLocale(), QLocale().name());
    QTest::ignoreMessage(QtWarningMsg, "Invalid Locale");
    QCOMPARE(localizer.localizeNumber(1.5), QLocale().toString(1.5, 'f', 2));
    // Messages need no locale: the source text comes back with the count applied.
    QCOMPARE(localizer.localizePluralString(QStringLiteral("%n file(s)"), QString(), {2}), QStringLiteral("2 file(s)"));
    localizer.popLocale(); // popping an empty stack is harmless
}

void TestQtLocalizer::money_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // EUR and GBP are replaced by their symbols; the other codes below are printed as given,
    // followed by a space and the amount with two decimals.
    QTest::newRow("euro") << QStringLiteral("EUR") << QStringLiteral("\u20ac 3.50");
    QTest::newRow("pound") << QStringLiteral("GBP") << QStringLiteral("\u00a3 3.50");
    QTest::newRow("other code") << QStringLiteral("USD") << QStringLiteral("USD 3.50");
    QTest::newRow("lower case is just a code") << QStringLiteral("eur") << QStringLiteral("eur 3.50");
    // The space is written even without a code, so the text starts with it.
    QTest::newRow("no code") << QString() << QStringLiteral(" 3.50");
}

void TestQtLocalizer::money()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QtLocalizer localizer(QLocale(QStringLiteral("en_US")));
    QCOMPARE(localizer.localizeMonetaryValue(3.5, code), expected);
}

void TestQtLocalizer::untranslatedMessages()
{
    QtLocalizer localizer(QLocale(QStringLiteral("en_US")));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hi %1"), {QStringLiteral("Bob")}), QStringLiteral("Hi Bob"));
    // The first argument is the count for %n and the next one fills %1. Without a translation the
    // source text is used for 3 as well, so the plural text passed second is not printed.
    QCOMPARE(localizer.localizePluralString(QStringLiteral("%n files and %1"), QStringLiteral("unused"),
                                            {3, QStringLiteral("x")}),
             QStringLiteral("3 files and x"));
    // %Ln writes the count in the style of the current locale, which adds the group separator to
    // 1000.
    QCOMPARE(localizer.localizePluralContextString(QStringLiteral("%Ln items"), QString(), QStringLiteral("ctx"),
                                                   {1000}),
             QStringLiteral("1,000 items"));
    // Without a count nothing is selected and nothing breaks.
    QCOMPARE(localizer.localizePluralString(QStringLiteral("%n x"), QString(), {}), QStringLiteral("%n x"));
}

void TestQtLocalizer::themeCatalogs()
{
    QtLocalizer localizer(QLocale(QStringLiteral("fr_FR")));
    const QString siteDir = catalogDir + QStringLiteral("/templates/site");
    localizer.loadCatalog(siteDir, QStringLiteral("site"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello")), QStringLiteral("Bonjour"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello %1"), {QStringLiteral("Ana")}),
             QStringLiteral("Bonjour Ana"));
    QCOMPARE(localizer.localizeContextString(QStringLiteral("Open"), QStringLiteral("verb")), QStringLiteral("Ouvrir"));
    QCOMPARE(localizer.localizePluralString(QStringLiteral("%n file(s)"), QString(), {1}), QStringLiteral("1 fichier"));
    QCOMPARE(localizer.localizePluralString(QStringLiteral("%n file(s)"), QString(), {5}), QStringLiteral("5 fichiers"));

    localizer.unloadCatalog(QStringLiteral("site"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello")), QStringLiteral("Hello"));
}

void TestQtLocalizer::catalogOrder()
{
    QtLocalizer localizer(QLocale(QStringLiteral("fr_FR")));
    // The two loads must stay in this order, as the lookups below expect the first one to win.
    localizer.loadCatalog(catalogDir + QStringLiteral("/first"), QStringLiteral("first"));
    localizer.loadCatalog(catalogDir + QStringLiteral("/second"), QStringLiteral("second"));
    // The catalog loaded first decides; when it lacks a message the other
    // catalog is not asked.
    QCOMPARE(localizer.localizeString(QStringLiteral("Shared")), QStringLiteral("from first"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Only second")), QStringLiteral("Only second"));
}

void TestQtLocalizer::catalogsCoverKnownLocalesOnly()
{
    QtLocalizer localizer(QLocale(QStringLiteral("de_DE")));
    // Only de_DE is on the stack now, so the catalog is loaded for that locale and not for fr_FR,
    // which is pushed afterwards.
    localizer.loadCatalog(catalogDir + QStringLiteral("/templates/site"), QStringLiteral("site"));
    localizer.pushLocale(QStringLiteral("fr_FR"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello")), QStringLiteral("Hello"));
    // Loading under the same name again picks up the locale pushed since, and the lookup now finds
    // the French text.
    localizer.loadCatalog(catalogDir + QStringLiteral("/templates/site"), QStringLiteral("site"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello")), QStringLiteral("Bonjour"));
}

void TestQtLocalizer::applicationTranslators()
{
    QtLocalizer localizer(QLocale(QStringLiteral("en_US")));
    // Path and prefix must be set before the push, as the application catalog is loaded when a
    // locale is first pushed; prefix and locale name make the file name myapp_de_DE.
    localizer.setAppTranslatorPath(catalogDir + QStringLiteral("/app"));
    localizer.setAppTranslatorPrefix(QStringLiteral("myapp_"));
    localizer.pushLocale(QStringLiteral("de_DE"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello")), QStringLiteral("Hallo"));

    // A theme catalog that has no file for this locale leaves the application's to answer.
    localizer.loadCatalog(catalogDir + QStringLiteral("/second"), QStringLiteral("second"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Only second")), QStringLiteral("aus der Anwendung"));
}

void TestQtLocalizer::installedTranslatorSuppressesSystemOnes()
{
    // Declared before the localizer so that it is destroyed after it; the localizer is handed only
    // its address.
    QTranslator installed;
    QVERIFY(installed.load(QStringLiteral("installed_de_DE"), catalogDir + QStringLiteral("/installed")));
    QtLocalizer localizer(QLocale(QStringLiteral("en_US")));
    localizer.setAppTranslatorPath(catalogDir + QStringLiteral("/app"));
    localizer.setAppTranslatorPrefix(QStringLiteral("myapp_"));
    localizer.installTranslator(&installed, QStringLiteral("de_DE"));
    localizer.pushLocale(QStringLiteral("de_DE"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello")), QStringLiteral("Servus"));
    // The locale was known before its first push, so no application catalog was loaded for it.
    QCOMPARE(localizer.localizeString(QStringLiteral("Only second")), QStringLiteral("Only second"));
}

void TestQtLocalizer::localeNamesAreNotPaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedLocale");
    // Names that name the application catalog's file, relative to the
    // translation directory, rather than a locale.
    QTest::newRow("file name") << QStringLiteral("myapp_de_DE") << QStringLiteral("C");
    QTest::newRow("relative path") << QStringLiteral("../app/myapp_de_DE") << QStringLiteral("C");
    // QLocale accepts the dash and writes the name back with an underscore, so this row stays a
    // real locale.
    QTest::newRow("dash form of a locale") << QStringLiteral("de-DE") << QStringLiteral("de_DE");
}

void TestQtLocalizer::localeNamesAreNotPaths()
{
    QFETCH(QString, name);
    QFETCH(QString, expectedLocale);
    QtLocalizer localizer(QLocale(QStringLiteral("en_US")));
    // With no prefix set, a name used as it stands would match the catalog file itself, and Hello
    // would come back translated.
    localizer.setAppTranslatorPath(catalogDir + QStringLiteral("/app"));
    localizer.pushLocale(name);
    // A name that QLocale does not know ends up as the C locale.
    QCOMPARE(localizer.currentLocale(), expectedLocale);
    // With an empty prefix, only a real locale's catalog may answer.
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello")), QStringLiteral("Hello"));
}

void TestQtLocalizer::templateThroughThemedLoader()
{
    // Shared by the loader, which loads theme catalogs into it, and the context, which translates
    // through it; both must hold the same instance.
    auto localizer = QSharedPointer<QtLocalizer>::create(QLocale(QStringLiteral("fr_FR")));
    Engine engine;
    for (const QString &lib : engine.defaultLibraries())
        engine.removeDefaultLibrary(lib);
    auto loader = QSharedPointer<FileSystemTemplateLoader>::create(localizer);
    loader->setTemplateDirs({catalogDir + QStringLiteral("/templates")});
    // Choosing the theme loads its catalog, so no loadCatalog() call is needed here.
    loader->setTheme(QStringLiteral("site"));
    engine.addTemplateLoader(loader);

    const Template t = engine.loadByName(QStringLiteral("greeting.html"));
    QCOMPARE(t->error(), NoError);
    // The value is itself a message of the catalog, which shows that the template translates the
    // variable as well as its own text.
    Context c({{QStringLiteral("name"), QStringLiteral("Hello")}});
    c.setLocalizer(localizer);
    QCOMPARE(t->render(&c), QStringLiteral("Bonjour, Bonjour!"));

    loader->setTheme(QString()); // unloads the theme's catalog
    // The same compiled template gives the other text, since messages are looked up while
    // rendering.
    QCOMPARE(t->render(&c), QStringLiteral("Hello, Hello!"));
}

QTEST_GUILESS_MAIN(TestQtLocalizer)

#include "tst_qtlocalizer.moc"
