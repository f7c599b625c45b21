// The message tag library: each tag through the plain localizer, the Qt localizer with a catalog, and a recorder.
#include <quillet/abstractlocalizer.h>
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/qtlocalizer.h>
#include <quillet/template.h>

#include <QtCore/QTranslator>
#include <QtTest/QtTest>

#include <limits>

using namespace Quillet;

namespace
{

// Row texts are narrow literals; decoding them as UTF-8 keeps non-ASCII text intact whatever the
// system's encoding.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Answers every call with a trace, so that the test sees which operation a tag chose and with what.
class RecordingLocalizer : public AbstractLocalizer
{
public:
    // Empty while nothing is pushed, so a trace made outside `with_locale` ends in a bare "@";
    // last() must not be called on an empty list.
    QString currentLocale() const override { return m_locales.isEmpty() ? QString() : m_locales.last(); }
    void pushLocale(const QString &localeName) override
    {
        m_locales.append(localeName);
        calls.append(QStringLiteral("push ") + localeName);
    }
    // Needs an earlier pushLocale(): removeLast() on an empty list is an error, so a tag that
    // popped twice would not go unnoticed.
    void popLocale() override
    {
        m_locales.removeLast();
        calls.append(QStringLiteral("pop"));
    }
    // Catalogs play no part in the traces, so loading and unloading do nothing.
    void loadCatalog(const QString &, const QString &) override { }
    void unloadCatalog(const QString &) override { }
    QString localizeNumber(int number) const override { return QString::number(number); }
    QString localizeNumber(double number) const override { return QString::number(number); }
    // The first arg() fills %1 and the second fills %2 and %3 together: 2 and "EUR" with no locale
    // pushed give "money(2,EUR)@".
    QString localizeMonetaryValue(double value, const QString &currencyCode) const override
    {
        return QStringLiteral("money(%1,%2)@%3").arg(value).arg(currencyCode, currentLocale());
    }
    // No tag tested here formats dates or times, so these three return an empty string just to
    // make the class concrete.
    QString localizeDate(const QDate &, QLocale::FormatType) const override { return {}; }
    QString localizeTime(const QTime &, QLocale::FormatType) const override { return {}; }
    QString localizeDateTime(const QDateTime &, QLocale::FormatType) const override { return {}; }
    QString localizeString(const QString &string, const QVariantList &arguments) const override
    {
        return trace(QStringLiteral("string"), {string}, arguments);
    }
    QString localizeContextString(const QString &string, const QString &context,
                                  const QVariantList &arguments) const override
    {
        return trace(QStringLiteral("context"), {string, context}, arguments);
    }
    // The trace lists the texts in the order of this call's parameters, which for the context
    // variant below puts the context last, though the tag takes it first.
    QString localizePluralString(const QString &string, const QString &pluralForm,
                                 const QVariantList &arguments) const override
    {
        return trace(QStringLiteral("plural"), {string, pluralForm}, arguments);
    }
    QString localizePluralContextString(const QString &string, const QString &pluralForm, const QString &context,
                                        const QVariantList &arguments) const override
    {
        return trace(QStringLiteral("pluralcontext"), {string, pluralForm, context}, arguments);
    }

    // Holds the pushes and pops alone, in order. The localize functions are const and cannot
    // append here; what they were called with comes back in the rendered text instead.
    QStringList calls;

private:
    // Builds "operation(texts|type=value,...)@locale". The type name is part of it so that a row
    // can tell a QString argument from another string type that prints the same.
    QString trace(const QString &operation, const QStringList &texts, const QVariantList &arguments) const
    {
        QStringList args;
        for (const QVariant &argument : arguments)
            args.append(QString::fromLatin1(argument.typeName()) + QLatin1Char('=') + argument.toString());
        // The four texts go in through one arg() call, which does not look for markers in what it
        // has just inserted. With chained calls, the "%1" of a message like "a %1" would be taken
        // for a marker and replaced.
        return QStringLiteral("%1(%2|%3)@%4").arg(operation, texts.join(QLatin1Char(',')), args.join(QLatin1Char(',')),
                                                  currentLocale());
    }
    // A stack: the last entry is the current locale, and a pop brings back the one before it.
    QStringList m_locales;
};

// A German catalog for the templates' messages.
class GermanTranslator : public QTranslator
{
public:
    // A null string means that there is no translation, and the source text is then used.
    // Placeholders stay in the translations returned here and are filled in afterwards.
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        // Entries are found under this one context name; a lookup under another name finds
        // nothing.
        if (qstrcmp(context, "QL_FILENAME") != 0)
            return {};
        // Byte arrays make the comparisons below safe for null pointers too: a missing
        // disambiguation becomes an empty array and matches neither "menu" nor "door".
        const QByteArray source(sourceText);
        const QByteArray which(disambiguation);
        if (source == "Hello %1")
            return QStringLiteral("Hallo %1");
        // The same source text has two translations, told apart by the disambiguation alone; a
        // plain "Open" without one falls through to the end.
        if (source == "Open" && which == "menu")
            return QStringLiteral("Öffnen");
        if (source == "Open" && which == "door")
            return QStringLiteral("Aufmachen");
        // Keyed by the singular text, with `n` choosing the form: 1 gives "%n Datei", while 0 and
        // 2 give "%n Dateien".
        if (source == "%n file")
            return n == 1 ? QStringLiteral("%n Datei") : QStringLiteral("%n Dateien");
        return {};
    }
};

} // namespace

// The _data functions fill tables of templates with expected texts, and the slot of the same name
// runs once for each row. Tests that render go through render(), which turns errors into text, so
// that a failed template shows up as a plain mismatch. syntaxErrors() compiles without rendering,
// since it compares the bare message.
class TestI18nTags : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Run by Qt Test once, before the other slots, so the plugin path and default locale set here
    // hold for the whole run.
    void initTestCase();

    void plainLocalizer_data();
    void plainLocalizer();
    void localizerCalls_data();
    void localizerCalls();
    void qtLocalizer();
    void withLocalePopsOnError();
    void syntaxErrors_data();
    void syntaxErrors();

private:
    QString render(const QString &text, Context *c);
    // Shared by the tests; templates are made from it only after initTestCase() has set its plugin
    // path.
    Engine m_engine;
};

void TestI18nTags::initTestCase()
{
    // Lets `{% load quillet_i18ntags %}` find the library in the build tree; without the path each
    // template that loads it would fail to compile.
    m_engine.addPluginPath(QStringLiteral(QUILLET_BUILD_LIB_DIR));
    // "%Ln" groups digits as the default locale does.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Returns a string in place of checking with QCOMPARE, since that macro leaves the function with a
// bare `return` and so cannot stand in a function that returns a value.
QString TestI18nTags::render(const QString &text, Context *c)
{
    // The load tag goes in front without a line break, so the line numbers in error messages still
    // fit the row's own text.
    const Template t = m_engine.newTemplate(QStringLiteral("{% load quillet_i18ntags %}") + text, QStringLiteral("t"));
    if (t->error() != NoError)
        return QStringLiteral("compile error: ") + t->errorString();
    // The error is looked at again after rendering, because a template that compiles can still
    // fail here. withLocalePopsOnError() relies on the two prefixes being different.
    const QString out = t->render(c);
    if (t->error() != NoError)
        return QStringLiteral("render error: ") + t->errorString();
    return out;
}

// Expected texts for a context on which no localizer is set.
void TestI18nTags::plainLocalizer_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("autoescape");
    // Autoescaping is on unless a row turns it off, as "i18n unescaped" does to get "<b>" through
    // as it is.
    const auto row = [](const char *name, const char *text, const char *expected, bool autoescape = true) {
        QTest::newRow(name) << u8(text) << u8(expected) << autoescape;
    };
    row("i18n", "{% i18n \"Hello\" %}", "Hello");
    row("i18n arguments", "{% i18n \"%1 of %2\" count 'x' %}", "3 of x");
    row("i18n escaped", "{% i18n \"Hi %1\" name %}", "Hi &lt;b&gt;");
    row("i18n unescaped", "{% i18n \"Hi %1\" name %}", "Hi <b>", false);
    // The message's own markup is escaped along with the arguments, even though it is a literal in
    // the template.
    row("i18n markup in message is escaped", "{% i18n \"<i>%1</i>\" 1 %}", "&lt;i&gt;1&lt;/i&gt;");
    // With `as`, the tag prints nothing where it stands, and printing the variable does not escape
    // the text a second time: "&lt;b&gt;", not "&amp;lt;b&amp;gt;".
    row("i18n as", "{% i18n \"Hi %1\" name as greeting %}[{{ greeting }}]", "[Hi &lt;b&gt;]");
    row("i18n message from a variable", "{% i18n message count %}", "3 items");
    row("i18nc", "{% i18nc \"menu\" \"Open %1\" file %}", "Open a.txt");
    row("i18np one", "{% i18np \"%n file\" \"%n files\" one %}", "1 file");
    row("i18np zero", "{% i18np \"%n file\" \"%n files\" 0 %}", "0 files");
    // 3000000000 is above the largest int, 2147483647, so a count cut down to int would print
    // another number.
    row("i18np count beyond int", "{% i18np \"%n file\" \"%n files\" 3000000000 %}", "3000000000 files");
    row("i18np INT64_MAX", "{% i18np \"%n file\" \"%n files\" big %}", "9223372036854775807 files");
    // The smallest qint64 has no positive counterpart in its type. The singular text is expected
    // back with its "%n" unfilled.
    row("i18np INT64_MIN is no count", "{% i18np \"%n file\" \"%n files\" smallest %}", "%n file");
    // The comma in "1,000" comes from the default locale that initTestCase() sets.
    row("i18np %Ln", "{% i18np \"%Ln file\" \"%Ln files\" 1000 %}", "1,000 files");
    // "100%" has no place for the argument. QString::arg() would print a warning here, and
    // plainLocalizer() fails on warnings.
    row("i18n surplus argument", "{% i18n \"100%\" count %}", "100%");
    // The count fills "%n" and does not use up a number, so "%1" is the first argument after it: 3
    // and "docs" give "3 files in docs".
    row("i18np with argument", "{% i18np \"%n file in %1\" \"%n files in %1\" count dir %}", "3 files in docs");
    row("i18np as", "{% i18np \"%n file\" \"%n files\" count as n %}<{{ n }}>", "<3 files>");
    row("i18ncp", "{% i18ncp \"disk\" \"%n file\" \"%n files\" count %}", "3 files");
    // Without a localizer set, the amount is printed with no currency, even where the tag names
    // one.
    row("l10n_money", "{% l10n_money 3.5 \"EUR\" %}", "3.5");
    row("l10n_money variable", "{% l10n_money price currency %}", "1234.5");
    row("l10n_money numeric text", "{% l10n_money '2.25' %}", "2.25");
    // `name` holds "<b>", which does not convert to a number; the tag then prints nothing, as the
    // empty brackets show.
    row("l10n_money not a number", "[{% l10n_money name \"EUR\" %}]", "[]");
    row("l10n_money as", "{% l10n_money price \"EUR\" as p %}({{ p }})", "(1234.5)");
    row("with_locale", "{% with_locale \"de_DE\" %}{% i18n \"x\" %}{% endwith_locale %}", "x");
}

void TestI18nTags::plainLocalizer()
{
    QFETCH(QString, templateText);
    QFETCH(QString, expected);
    QFETCH(bool, autoescape);
    // The types matter: `count` is an int, `price` a double, and `big` and `smallest` are the two
    // ends of qint64.
    Context c(QVariantHash{{QStringLiteral("count"), 3},
                           {QStringLiteral("one"), 1},
                           {QStringLiteral("name"), QStringLiteral("<b>")},
                           {QStringLiteral("file"), QStringLiteral("a.txt")},
                           {QStringLiteral("dir"), QStringLiteral("docs")},
                           {QStringLiteral("message"), QStringLiteral("%1 items")},
                           {QStringLiteral("price"), 1234.5},
                           {QStringLiteral("big"), std::numeric_limits<qint64>::max()},
                           {QStringLiteral("smallest"), std::numeric_limits<qint64>::min()},
                           {QStringLiteral("currency"), QStringLiteral("EUR")}});
    c.setAutoEscape(autoescape);
    // Has to come before the render, so that a warning printed on the way fails the row even when
    // the text is right.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QCOMPARE(render(templateText, &c), expected);
}

// Each tag calls its own localizer operation, with the count first and strings handed over as QString.
void TestI18nTags::localizerCalls_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *name, const char *text, const char *expected) {
        QTest::newRow(name) << u8(text) << u8(expected);
    };
    row("i18n", "{% i18n \"a %1\" s 2 %}", "string(a %1|QString=x,int=2)@");
    row("i18nc", "{% i18nc \"ctx\" \"a\" s %}", "context(a,ctx|QString=x)@");
    // The count leads the argument list, with the other arguments after it in template order:
    // int=2, then QString=x.
    row("i18np", "{% i18np \"a\" \"b\" 2 s %}", "plural(a,b|int=2,QString=x)@");
    row("i18ncp", "{% i18ncp \"ctx\" \"a\" \"b\" 2 %}", "pluralcontext(a,b,ctx|int=2)@");
    row("l10n_money", "{% l10n_money 2 \"EUR\" %}", "money(2,EUR)@");
    // "c" is traced with "de" again, which shows that the inner end tag restored the outer locale.
    // The inner locale comes from a variable, `loc`, holding "fr".
    row("with_locale nested",
        "{% with_locale \"de\" %}{% i18n \"a\" %}{% with_locale loc %}{% i18n \"b\" %}{% endwith_locale %}"
        "{% i18n \"c\" %}{% endwith_locale %}",
        "string(a|)@destring(b|)@frstring(c|)@de");
}

void TestI18nTags::localizerCalls()
{
    QFETCH(QString, templateText);
    QFETCH(QString, expected);
    auto localizer = QSharedPointer<RecordingLocalizer>::create();
    Context c(QVariantHash{{QStringLiteral("s"), QStringLiteral("x")}, {QStringLiteral("loc"), QStringLiteral("fr")}});
    c.setLocalizer(localizer);
    QCOMPARE(render(templateText, &c), expected);
    // `calls` holds pushes and pops alone, so its size less the pops is the number of pushes. The
    // nested row has 4 entries: 2 pops against 4 - 2 = 2 pushes. Rows without `with_locale`
    // compare 0 with 0.
    QCOMPARE(localizer->calls.count(QStringLiteral("pop")),
             localizer->calls.size() - localizer->calls.count(QStringLiteral("pop")));
}

void TestI18nTags::qtLocalizer()
{
    // Declared before the localizer that is given its address, so that it is destroyed after it.
    GermanTranslator translator;
    auto localizer = QSharedPointer<QtLocalizer>::create(QLocale(QStringLiteral("de_DE")));
    localizer->installTranslator(&translator, QStringLiteral("de_DE"));
    Context c(QVariantHash{{QStringLiteral("name"), QStringLiteral("<Ute>")}, {QStringLiteral("n"), 2}});
    c.setLocalizer(localizer);

    // The translation is looked up with the placeholder in it, and the argument is escaped on its
    // way in.
    QCOMPARE(render(QStringLiteral("{% i18n \"Hello %1\" name %}"), &c), QStringLiteral("Hallo &lt;Ute&gt;"));
    QCOMPARE(render(QStringLiteral("{% i18nc \"menu\" \"Open\" %}/{% i18nc \"door\" \"Open\" %}"), &c),
             QStringLiteral("Öffnen/Aufmachen"));
    QCOMPARE(render(QStringLiteral("{% i18np \"%n file\" \"%n files\" 1 %}, {% i18np \"%n file\" \"%n files\" n %}"), &c),
             QStringLiteral("1 Datei, 2 Dateien"));
    // The catalog has no entry for this text, so the source text is used and its placeholder still
    // filled.
    QCOMPARE(render(QStringLiteral("{% i18n \"Untranslated %1\" n %}"), &c), QStringLiteral("Untranslated 2"));
    // The catalog belongs to de_DE, so inside the en_US block "Hello %1" stays English and the
    // separators change; after the block, "0,50" shows German formatting again.
    QCOMPARE(render(QStringLiteral("{% l10n_money 1234.5 \"EUR\" %}|{% with_locale \"en_US\" %}"
                                   "{% l10n_money 1234.5 \"EUR\" %}|{% i18n \"Hello %1\" 'x' %}{% endwith_locale %}|"
                                   "{% l10n_money 0.5 \"GBP\" %}"),
                    &c),
             QStringLiteral("€ 1.234,50|€ 1,234.50|Hello x|£ 0,50"));
    QCOMPARE(localizer->currentLocale(), QStringLiteral("de_DE"));
}

// The locale pushed for a body is popped again when the body fails to render.
void TestI18nTags::withLocalePopsOnError()
{
    auto localizer = QSharedPointer<RecordingLocalizer>::create();
    Context c;
    c.setLocalizer(localizer);
    // The missing include must fail while rendering, not compiling: otherwise the body would never
    // be entered and nothing pushed.
    const QString out = render(QStringLiteral("{% with_locale \"de\" %}a{% include \"missing\" %}{% endwith_locale %}"),
                               &c);
    QVERIFY(out.startsWith(QLatin1String("render error: ")));
    // Comparing the whole list also rules out a second pop, which a search for "pop" would miss.
    QCOMPARE(localizer->calls, (QStringList{QStringLiteral("push de"), QStringLiteral("pop")}));
}

// Each message ends with the tag as written, the line, counted from 0, and the template's name,
// "t".
void TestI18nTags::syntaxErrors_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("message");
    const auto error = [](const char *name, const char *text, const char *message) {
        QTest::newRow(name) << u8(text) << u8(message);
    };
    error("i18n nothing", "{% i18n %}",
          "'i18n' statements should use the form 'i18n \"text\" [arg ...] [as name]': i18n, line 0, t");
    // A name after `as` must be a plain one; "x.y" is a lookup.
    error("i18n bad as name", "{% i18n \"a\" as x.y %}",
          "'i18n' statements should use the form 'i18n \"text\" [arg ...] [as name]': i18n \"a\" as x.y, line 0, t");
    error("i18nc without text", "{% i18nc \"ctx\" %}",
          "'i18nc' statements should use the form 'i18nc \"context\" \"text\" [arg ...] [as name]': i18nc \"ctx\", "
          "line 0, t");
    error("i18np without count", "{% i18np \"a\" \"b\" %}",
          "'i18np' statements should use the form 'i18np \"singular\" \"plural\" count [arg ...] [as name]': "
          "i18np \"a\" \"b\", line 0, t");
    // "as x" is taken off as the name and does not pass for the missing count.
    error("i18ncp without count", "{% i18ncp \"c\" \"a\" \"b\" as x %}",
          "'i18ncp' statements should use the form 'i18ncp \"context\" \"singular\" \"plural\" count [arg ...] "
          "[as name]': i18ncp \"c\" \"a\" \"b\" as x, line 0, t");
    error("l10n_money nothing", "{% l10n_money %}",
          "'l10n_money' statements should use the form 'l10n_money value [\"currency\"] [as name]': l10n_money, "
          "line 0, t");
    error("l10n_money too much", "{% l10n_money 1 \"EUR\" 2 %}",
          "'l10n_money' statements should use the form 'l10n_money value [\"currency\"] [as name]': "
          "l10n_money 1 \"EUR\" 2, line 0, t");
    error("with_locale nothing", "{% with_locale %}{% endwith_locale %}",
          "'with_locale' statements should use the form 'with_locale \"locale\"': with_locale, line 0, t");
    error("endwith_locale with argument", "{% with_locale \"de\" %}{% endwith_locale x %}",
          "'endwith_locale' tag takes no arguments: endwith_locale x, line 0, t");
    error("with_locale unclosed", "{% with_locale \"de\" %}",
          "Unclosed tag in template t. Expected one of: (endwith_locale), line 0, t");
    // syntaxErrors() looks for this row's name to leave out the load tag, so the name has to be
    // changed in both places.
    error("tags need loading", "{% i18n \"a\" %}",
          "Invalid block tag on line 0: 'i18n''. Did you forget to register or load this tag?");
}

void TestI18nTags::syntaxErrors()
{
    QFETCH(QString, templateText);
    QFETCH(QString, message);
    const QString prefix = QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("tags need loading")
        ? QString()
        : QStringLiteral("{% load quillet_i18ntags %}");
    const Template t = m_engine.newTemplate(prefix + templateText, QStringLiteral("t"));
    QCOMPARE(t->errorString(), message);
    // Checks the error code as well as the text, as a template could carry a message without being
    // marked as failed.
    QCOMPARE(t->error() == NoError, false);
}

QTEST_GUILESS_MAIN(TestI18nTags)

#include "tst_i18ntags.moc"
