// AbstractLocalizer: the interface through which numbers, dates and messages are localized.
#ifndef QUILLET_ABSTRACTLOCALIZER_H
#define QUILLET_ABSTRACTLOCALIZER_H

#include <quillet/quillet_export.h>

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>
#include <QtCore/QTime>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

namespace Quillet
{

/// Turns values and messages into text for the reader's language.
/// Messages carry "%1", "%2" ... for their arguments and "%n" (or "%Ln")
/// for a count; in the plural operations the first argument is the count.
/// Plug-ins rely on the order of the virtual operations: do not reorder.
class QUILLET_EXPORT AbstractLocalizer
{
public:
    AbstractLocalizer();
    virtual ~AbstractLocalizer();

    /// Text for any value, dispatched by type to the operations below:
    /// dates and times in short format, strings as messages without
    /// arguments, numbers; an empty string for anything else.
    virtual QString localize(const QVariant &variant) const;

    /// The name of the language in use.
    virtual QString currentLocale() const = 0;
    /// Switches to @p localeName until the matching popLocale().
    virtual void pushLocale(const QString &localeName) = 0;
    virtual void popLocale() = 0;

    /// Loads the translations named @p catalog from the directory @p path.
    virtual void loadCatalog(const QString &path, const QString &catalog) = 0;
    virtual void unloadCatalog(const QString &catalog) = 0;

    virtual QString localizeNumber(int number) const = 0;
    virtual QString localizeNumber(double number) const = 0;
    virtual QString localizeMonetaryValue(double value, const QString &currencyCode = QString()) const = 0;
    virtual QString localizeDate(const QDate &date, QLocale::FormatType formatType = QLocale::ShortFormat) const = 0;
    virtual QString localizeTime(const QTime &time, QLocale::FormatType formatType = QLocale::ShortFormat) const = 0;
    virtual QString localizeDateTime(const QDateTime &dateTime,
                                     QLocale::FormatType formatType = QLocale::ShortFormat) const = 0;

    virtual QString localizeString(const QString &string, const QVariantList &arguments = QVariantList()) const = 0;
    /// @p context tells apart messages with several translations.
    virtual QString localizeContextString(const QString &string, const QString &context,
                                          const QVariantList &arguments = QVariantList()) const = 0;
    /// @p pluralForm is the plural variant of @p string.
    virtual QString localizePluralString(const QString &string, const QString &pluralForm,
                                         const QVariantList &arguments = QVariantList()) const = 0;
    virtual QString localizePluralContextString(const QString &string, const QString &pluralForm,
                                                const QString &context,
                                                const QVariantList &arguments = QVariantList()) const = 0;

private:
    Q_DISABLE_COPY(AbstractLocalizer)
};

} // namespace Quillet

#endif
