// NullLocalizer: the default localizer, which formats values without translating.
#include "l10n/nulllocalizer_p.h"

#include "l10n/localizerhelpers_p.h"

namespace Quillet
{

namespace
{

// Both plural operations: the count is the first argument; it is consumed
// only when the singular text has a "%n" or "%Ln" marker, otherwise it fills
// "%1". A count of 1 selects the singular, 0 and above 1 the plural; a negative
// count means "no count" and keeps the singular. Without any argument there
// is no count, and the singular text is given back as it stands.
QString selectPlural(QString string, QString pluralForm, QVariantList arguments)
{
    if (arguments.isEmpty())
        return string;
    const QVariant count = arguments.first();
    if (string.contains(QLatin1String("%n")) || string.contains(QLatin1String("%Ln"))) {
        arguments.removeFirst();
        string = applyCount(string, count);
        pluralForm = applyCount(pluralForm, count);
    }
    const qint64 n = countValue(count);
    return applyArguments(n == 1 || n < 0 ? string : pluralForm, arguments);
}

} // namespace

NullLocalizer::NullLocalizer() = default;

NullLocalizer::~NullLocalizer() = default;

QString NullLocalizer::currentLocale() const
{
    return QString();
}

void NullLocalizer::pushLocale(const QString &localeName)
{
    Q_UNUSED(localeName)
}

void NullLocalizer::popLocale()
{
}

void NullLocalizer::loadCatalog(const QString &path, const QString &catalog)
{
    Q_UNUSED(path)
    Q_UNUSED(catalog)
}

void NullLocalizer::unloadCatalog(const QString &catalog)
{
    Q_UNUSED(catalog)
}

QString NullLocalizer::localizeNumber(int number) const
{
    return QString::number(number, 10);
}

QString NullLocalizer::localizeNumber(double number) const
{
    return QString::number(number, 'g', 6);
}

QString NullLocalizer::localizeMonetaryValue(double value, const QString &currencyCode) const
{
    Q_UNUSED(currencyCode)
    return QString::number(value, 'g', 6);
}

QString NullLocalizer::localizeDate(const QDate &date, QLocale::FormatType formatType) const
{
    Q_UNUSED(formatType)
    return date.toString(Qt::TextDate);
}

QString NullLocalizer::localizeTime(const QTime &time, QLocale::FormatType formatType) const
{
    Q_UNUSED(formatType)
    return time.toString(Qt::TextDate);
}

QString NullLocalizer::localizeDateTime(const QDateTime &dateTime, QLocale::FormatType formatType) const
{
    Q_UNUSED(formatType)
    return dateTime.toString(Qt::TextDate);
}

QString NullLocalizer::localizeString(const QString &string, const QVariantList &arguments) const
{
    return applyArguments(string, arguments);
}

QString NullLocalizer::localizeContextString(const QString &string, const QString &context,
                                             const QVariantList &arguments) const
{
    Q_UNUSED(context)
    return applyArguments(string, arguments);
}

QString NullLocalizer::localizePluralString(const QString &string, const QString &pluralForm,
                                            const QVariantList &arguments) const
{
    return selectPlural(string, pluralForm, arguments);
}

QString NullLocalizer::localizePluralContextString(const QString &string, const QString &pluralForm,
                                                   const QString &context, const QVariantList &arguments) const
{
    Q_UNUSED(context)
    return selectPlural(string, pluralForm, arguments);
}

} // namespace Quillet
