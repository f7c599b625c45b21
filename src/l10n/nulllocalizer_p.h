// NullLocalizer: the default localizer, which formats values without translating.
#ifndef QUILLET_NULLLOCALIZER_P_H
#define QUILLET_NULLLOCALIZER_P_H

#include "quillet_global_p.h"

#include <quillet/abstractlocalizer.h>

namespace Quillet
{

/// Formats numbers, dates and times in the C-like forms of QString and the
/// date classes, and fills message arguments without any translation.
class QUILLET_AUTOTEST_EXPORT NullLocalizer : public AbstractLocalizer
{
public:
    NullLocalizer();
    ~NullLocalizer() override;

    // Returns an empty string whatever was pushed, since pushLocale() and popLocale() keep no
    // stack and need not be balanced.
    QString currentLocale() const override;
    void pushLocale(const QString &localeName) override;
    void popLocale() override;
    // Catalog calls do nothing, so message texts stay as passed in.
    void loadCatalog(const QString &path, const QString &catalog) override;
    void unloadCatalog(const QString &catalog) override;

    QString localizeNumber(int number) const override;
    // Keeps six significant digits: 1234567.0 becomes "1.23457e+06".
    QString localizeNumber(double number) const override;
    // The currency code is dropped and the value is written like any double. Default arguments
    // follow the static type of the call, so they are repeated here for direct callers.
    QString localizeMonetaryValue(double value, const QString &currencyCode = QString()) const override;
    // The format type is ignored here and in the next two methods; Qt::TextDate is used instead.
    QString localizeDate(const QDate &date, QLocale::FormatType formatType = QLocale::ShortFormat) const override;
    QString localizeTime(const QTime &time, QLocale::FormatType formatType = QLocale::ShortFormat) const override;
    QString localizeDateTime(const QDateTime &dateTime,
                             QLocale::FormatType formatType = QLocale::ShortFormat) const override;

    QString localizeString(const QString &string, const QVariantList &arguments = QVariantList()) const override;
    QString localizeContextString(const QString &string, const QString &context,
                                  const QVariantList &arguments = QVariantList()) const override;
    // The first argument is the count: "%n file" and "%n files" with 3 give "3 files". With no
    // arguments the singular comes back unchanged.
    QString localizePluralString(const QString &string, const QString &pluralForm,
                                 const QVariantList &arguments = QVariantList()) const override;
    QString localizePluralContextString(const QString &string, const QString &pluralForm, const QString &context,
                                        const QVariantList &arguments = QVariantList()) const override;
};

} // namespace Quillet

#endif
