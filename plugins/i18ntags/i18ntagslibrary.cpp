// The quillet_i18ntags plug-in: the table of its tag factories.
#include "i18ntagslibrary.h"

#include "i18ntag.h"
#include "l10nmoneytag.h"
#include "withlocaletag.h"

using namespace Quillet;

// Maps the tag names to newly made factories and keeps no state of its own; the four message tags
// share one factory class, told apart by the kind given to it.
I18nTagsLibrary::I18nTagsLibrary(QObject *parent)
    : QObject(parent)
{
}

QHash<QString, AbstractNodeFactory *> I18nTagsLibrary::factoryTable(const QString &)
{
    // The name passed in is ignored, so the table is the same for any name.
    return {
        {QStringLiteral("i18n"), new I18nNodeFactory(I18nNode::Plain)},
        {QStringLiteral("i18nc"), new I18nNodeFactory(I18nNode::WithContext)},
        {QStringLiteral("i18np"), new I18nNodeFactory(I18nNode::Plural)},
        {QStringLiteral("i18ncp"), new I18nNodeFactory(I18nNode::PluralContext)},
        {QStringLiteral("l10n_money"), new L10nMoneyNodeFactory},
        {QStringLiteral("with_locale"), new WithLocaleNodeFactory},
    };
}
