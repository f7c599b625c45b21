// QtLocalizer: localization through QLocale formatting and QTranslator catalogs.
#ifndef QUILLET_QTLOCALIZER_H
#define QUILLET_QTLOCALIZER_H

#include <quillet/abstractlocalizer.h>

#include <QtCore/QLocale>

class QTranslator;

namespace Quillet
{

class QtLocalizerPrivate;

/// A localizer that formats with QLocale and translates with QTranslator
/// catalogs, keeping a stack of locales.
///
/// Messages are looked up in the translation context "QL_FILENAME". For each
/// locale the localizer asks, in order, the theme catalogs that file-system
/// loaders asked for, the translators installed with installTranslator(),
/// and the Qt and application catalogs it loads when a locale is first pushed.
class QUILLET_EXPORT QtLocalizer : public AbstractLocalizer
{
public:
    explicit QtLocalizer(const QLocale &locale = QLocale::system());
    ~QtLocalizer() override;

    /// Directory of the application's own translation files; read when a
    /// locale is pushed for the first time.
    void setAppTranslatorPath(const QString &path);
    /// File name prefix of the application's own translation files.
    void setAppTranslatorPrefix(const QString &prefix);

    /// Makes @p translator the first installed translator of @p localeName.
    /// The caller keeps ownership and keeps it alive as long as the localizer.
    void installTranslator(QTranslator *translator, const QString &localeName = QLocale::system().name());

    QString currentLocale() const override;
    void pushLocale(const QString &localeName) override;
    void popLocale() override;
    void loadCatalog(const QString &path, const QString &catalog) override;
    void unloadCatalog(const QString &catalog) override;

    QString localizeNumber(int number) const override;
    QString localizeNumber(double number) const override;
    QString localizeMonetaryValue(double value, const QString &currencyCode = QString()) const override;
    QString localizeDate(const QDate &date, QLocale::FormatType formatType = QLocale::ShortFormat) const override;
    QString localizeTime(const QTime &time, QLocale::FormatType formatType = QLocale::ShortFormat) const override;
    QString localizeDateTime(const QDateTime &dateTime,
                             QLocale::FormatType formatType = QLocale::ShortFormat) const override;
    QString localizeString(const QString &string, const QVariantList &arguments = {}) const override;
    QString localizeContextString(const QString &string, const QString &context,
                                  const QVariantList &arguments = {}) const override;
    QString localizePluralString(const QString &string, const QString &pluralForm,
                                 const QVariantList &arguments = {}) const override;
    QString localizePluralContextString(const QString &string, const QString &pluralForm,
                                        const QString &context, const QVariantList &arguments = {}) const override;

private:
    Q_DISABLE_COPY(QtLocalizer)
    Q_DECLARE_PRIVATE(QtLocalizer)
    QtLocalizerPrivate *const d_ptr;
};

} // namespace Quillet

#endif
