// QtLocalizer: QLocale formatting and QTranslator catalogs behind a stack of locales.
#include <quillet/qtlocalizer.h>

#include "l10n/localizerhelpers_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTranslator>

Q_LOGGING_CATEGORY(QUILLET_QTLOCALIZER, "orbit.quillet.qtlocalizer", QtWarningMsg)

namespace Quillet
{

namespace
{

// Catalogs meant for templates carry their messages under this context.
constexpr char translationContext[] = "QL_FILENAME";

struct LocaleEntry {
    explicit LocaleEntry(const QLocale &l)
        : locale(l)
    {
    }
    ~LocaleEntry()
    {
        qDeleteAll(systemTranslators);
        qDeleteAll(themeTranslators);
    }
    Q_DISABLE_COPY(LocaleEntry)

    QLocale locale;
    QList<QTranslator *> installedTranslators; // newest first; owned by the application
    QList<QTranslator *> systemTranslators; // Qt's, then the application's; owned
    QList<QTranslator *> themeTranslators; // newest first; owned; object name = catalog
};

// Locale names come from templates and values. They are keyed and turned into
// file names only in the normalized form QLocale gives them ("de_DE", "C"),
// so a name can neither point a translator at another file nor grow the
// table without bound.
QString localeKey(const QString &localeName)
{
    return QLocale(localeName).name();
}

} // namespace

class QtLocalizerPrivate
{
public:
    QLocale currentLocale() const
    {
        if (m_localeStack.isEmpty()) {
            qCWarning(QUILLET_QTLOCALIZER) << "Invalid Locale";
            return QLocale();
        }
        return m_localeStack.last()->locale;
    }

    QString translateText(const QString &input, const QString &context, int n) const;

    // The count is always taken out of the arguments; without one there is
    // nothing to select a plural form by, so the message is translated plainly.
    QString translatePlural(const QString &input, const QString &context, const QVariantList &arguments) const
    {
        QVariantList remaining = arguments;
        const int n = remaining.isEmpty() ? -1 : remaining.takeFirst().toInt();
        return applyArguments(translateText(input, context, n), remaining);
    }

    QHash<QString, LocaleEntry *> m_availableLocales;
    QList<LocaleEntry *> m_localeStack;
    QString m_appTranslatorPath;
    QString m_appTranslatorPrefix;
};

QString QtLocalizerPrivate::translateText(const QString &input, const QString &context, int n) const
{
    if (m_localeStack.isEmpty())
        return applyCount(input, n);

    const LocaleEntry *entry = m_localeStack.last();
    const QByteArray source = input.toUtf8();
    const QByteArray disambiguation = context.toUtf8();

    // Every theme catalog is asked and each answer replaces the one before, so
    // the catalog loaded earliest (last in the list) decides.
    QString result;
    for (const QTranslator *translator : entry->themeTranslators)
        result = translator->translate(translationContext, source.constData(), disambiguation.constData(), n);
    if (!result.isEmpty())
        return applyCount(result, n);

    const QList<QTranslator *> others = entry->installedTranslators + entry->systemTranslators;
    if (others.isEmpty())
        return QCoreApplication::translate(translationContext, source.constData(), disambiguation.constData(), n);

    for (const QTranslator *translator : others) {
        const QString answer =
            translator->translate(translationContext, source.constData(), disambiguation.constData(), n);
        if (!answer.isEmpty())
            return applyCount(answer, n);
    }
    return applyCount(input, n);
}

} // namespace Quillet

using namespace Quillet;

QtLocalizer::QtLocalizer(const QLocale &locale)
    : d_ptr(new QtLocalizerPrivate)
{
    Q_D(QtLocalizer);
    auto *entry = new LocaleEntry(locale);
    d->m_availableLocales.insert(locale.name(), entry);
    d->m_localeStack.append(entry);
}

QtLocalizer::~QtLocalizer()
{
    Q_D(QtLocalizer);
    d->m_localeStack.clear();
    qDeleteAll(d->m_availableLocales);
    delete d_ptr;
}

void QtLocalizer::setAppTranslatorPath(const QString &path)
{
    Q_D(QtLocalizer);
    d->m_appTranslatorPath = path;
}

void QtLocalizer::setAppTranslatorPrefix(const QString &prefix)
{
    Q_D(QtLocalizer);
    d->m_appTranslatorPrefix = prefix;
}

void QtLocalizer::installTranslator(QTranslator *translator, const QString &localeName)
{
    Q_D(QtLocalizer);
    if (!translator)
        return;
    LocaleEntry *&entry = d->m_availableLocales[localeKey(localeName)];
    if (!entry)
        entry = new LocaleEntry(QLocale(localeName));
    entry->installedTranslators.prepend(translator);
}

QString QtLocalizer::currentLocale() const
{
    Q_D(const QtLocalizer);
    return d->currentLocale().name();
}

void QtLocalizer::pushLocale(const QString &requestedName)
{
    Q_D(QtLocalizer);
    const QString localeName = localeKey(requestedName);
    if (LocaleEntry *known = d->m_availableLocales.value(localeName)) {
        d->m_localeStack.append(known);
        return;
    }
    auto *entry = new LocaleEntry(QLocale(localeName));

    // Both stay in the list whether or not their file loaded: one that did not
    // load simply translates nothing.
    auto *qtTranslator = new QTranslator;
    (void)qtTranslator->load(QStringLiteral("qt_") + localeName,
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    entry->systemTranslators.append(qtTranslator);

    auto *appTranslator = new QTranslator;
    (void)appTranslator->load(d->m_appTranslatorPrefix + localeName, d->m_appTranslatorPath);
    entry->systemTranslators.append(appTranslator);

    d->m_availableLocales.insert(localeName, entry);
    d->m_localeStack.append(entry);
}

void QtLocalizer::popLocale()
{
    Q_D(QtLocalizer);
    // Popping more than was pushed is a caller error; an empty stack stays empty.
    if (!d->m_localeStack.isEmpty())
        d->m_localeStack.removeLast();
}

void QtLocalizer::loadCatalog(const QString &path, const QString &catalog)
{
    Q_D(QtLocalizer);
    for (auto it = d->m_availableLocales.begin(); it != d->m_availableLocales.end(); ++it) {
        auto *translator = new QTranslator;
        if (translator->load(it.key() + QLatin1Char('/') + catalog, path)) {
            translator->setObjectName(catalog);
            it.value()->themeTranslators.prepend(translator);
        } else {
            delete translator;
        }
    }
}

void QtLocalizer::unloadCatalog(const QString &catalog)
{
    Q_D(QtLocalizer);
    for (LocaleEntry *entry : std::as_const(d->m_availableLocales)) {
        auto &translators = entry->themeTranslators;
        for (auto it = translators.begin(); it != translators.end();) {
            if ((*it)->objectName() == catalog) {
                delete *it;
                it = translators.erase(it);
            } else {
                ++it;
            }
        }
    }
}

QString QtLocalizer::localizeNumber(int number) const
{
    Q_D(const QtLocalizer);
    return d->currentLocale().toString(number);
}

QString QtLocalizer::localizeNumber(double number) const
{
    Q_D(const QtLocalizer);
    return d->currentLocale().toString(number, 'f', 2);
}

QString QtLocalizer::localizeMonetaryValue(double value, const QString &currencyCode) const
{
    Q_D(const QtLocalizer);
    QString symbol;
    if (currencyCode == QLatin1String("EUR"))
        symbol = QChar(0x20AC);
    else if (currencyCode == QLatin1String("GBP"))
        symbol = QChar(0x00A3);
    else
        symbol = currencyCode;
    return symbol + QLatin1Char(' ') + d->currentLocale().toString(value, 'f', 2);
}

QString QtLocalizer::localizeDate(const QDate &date, QLocale::FormatType formatType) const
{
    Q_D(const QtLocalizer);
    return d->currentLocale().toString(date, formatType);
}

QString QtLocalizer::localizeTime(const QTime &time, QLocale::FormatType formatType) const
{
    Q_D(const QtLocalizer);
    return d->currentLocale().toString(time, formatType);
}

QString QtLocalizer::localizeDateTime(const QDateTime &dateTime, QLocale::FormatType formatType) const
{
    Q_D(const QtLocalizer);
    return d->currentLocale().toString(dateTime, formatType);
}

QString QtLocalizer::localizeString(const QString &string, const QVariantList &arguments) const
{
    Q_D(const QtLocalizer);
    return applyArguments(d->translateText(string, QString(), -1), arguments);
}

QString QtLocalizer::localizeContextString(const QString &string, const QString &context,
                                           const QVariantList &arguments) const
{
    Q_D(const QtLocalizer);
    return applyArguments(d->translateText(string, context, -1), arguments);
}

QString QtLocalizer::localizePluralString(const QString &string, const QString &pluralForm,
                                          const QVariantList &arguments) const
{
    Q_D(const QtLocalizer);
    Q_UNUSED(pluralForm); // plural variants come from the catalogs, selected by the count
    return d->translatePlural(string, QString(), arguments);
}

QString QtLocalizer::localizePluralContextString(const QString &string, const QString &pluralForm,
                                                 const QString &context, const QVariantList &arguments) const
{
    Q_D(const QtLocalizer);
    Q_UNUSED(pluralForm);
    return d->translatePlural(string, context, arguments);
}
