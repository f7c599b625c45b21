// AbstractLocalizer: the type dispatch that turns any value into localized text.
#include <quillet/abstractlocalizer.h>

#include <quillet/safestring.h>
#include <quillet/util.h>

namespace Quillet
{

AbstractLocalizer::AbstractLocalizer() = default;

AbstractLocalizer::~AbstractLocalizer() = default;

QString AbstractLocalizer::localize(const QVariant &variant) const
{
    // Every branch calls through the virtual table, so a subclass reshapes
    // localize() by overriding only the per-type operations.
    switch (variant.typeId()) {
    case QMetaType::QDate:
        return localizeDate(variant.toDate(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return localizeTime(variant.toTime(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return localizeDateTime(variant.toDateTime(), QLocale::ShortFormat);
    default:
        break;
    }
    if (isSafeString(variant))
        return localizeString(getSafeString(variant).string(), QVariantList());
    if (variant.typeId() == QMetaType::Double || variant.typeId() == QMetaType::Float)
        return localizeNumber(variant.toDouble());
    if (variant.isValid() && QMetaType::canConvert(variant.metaType(), QMetaType::fromType<int>()))
        return localizeNumber(variant.toInt());
    return QString();
}

} // namespace Quillet
