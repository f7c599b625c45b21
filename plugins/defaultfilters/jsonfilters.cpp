// Filters that write a value as JSON for scripts in the page.
#include "jsonfilters.h"

#include "filterhelpers.h"

#include <QtCore/QAssociativeIterable>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <cmath>

using namespace Quillet;
using namespace Quillet::FilterHelpers;

namespace
{

// Nesting deeper than this is written as null: the recursion is bounded whatever the application hands over.
constexpr int MaxJsonDepth = 100;

QJsonValue jsonValue(const QVariant &raw, int depth)
{
    const QVariant value = templateValue(raw);
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QJsonValue(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::Float:
    case QMetaType::Double: {
        // JSON has no infinity and no NaN.
        const double d = value.toDouble();
        return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    default:
        break;
    }
    if (isString(value))
        return textOf(value);
    if (depth >= MaxJsonDepth)
        return QJsonValue(QJsonValue::Null);
    QVariantList items;
    if (sequenceItems(value, &items)) {
        QJsonArray array;
        for (const QVariant &item : std::as_const(items))
            array.append(jsonValue(item, depth + 1));
        return array;
    }
    if (value.canConvert<QAssociativeIterable>()) {
        QJsonObject object;
        const QAssociativeIterable map = value.value<QAssociativeIterable>();
        for (auto it = map.begin(), end = map.end(); it != end; ++it)
            object.insert(it.key().toString(), jsonValue(it.value(), depth + 1));
        return object;
    }
    // Dates and anything else: their text, as templates print them.
    return textOf(value);
}

// The JSON text of a value with '<', '>' and '&' written as escapes: it can neither close a <script> element nor
// start a tag or an entity, wherever in the page it goes.
QString jsonText(const QVariant &value)
{
    QString text = FilterHelpers::jsonOf(value);
    text.replace(QLatin1Char('<'), QLatin1String("\\u003C"));
    text.replace(QLatin1Char('>'), QLatin1String("\\u003E"));
    text.replace(QLatin1Char('&'), QLatin1String("\\u0026"));
    return text;
}

} // namespace

QString FilterHelpers::jsonOf(const QVariant &value)
{
    // A document holds an object or an array only: scalars go in an array whose brackets are then dropped.
    const QJsonArray wrapper{jsonValue(value, 0)};
    const QString text = QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
    return text.mid(1, text.size() - 2);
}

QVariant JsonScriptFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    const QString id = textOf(argument);
    QString out = QStringLiteral("<script");
    // The id is escaped whatever its mark: it is an attribute value, and no text may end it early.
    if (!id.isEmpty())
        out += QLatin1String(" id=\"") + escape(id).string() + QLatin1Char('"');
    out += QLatin1String(" type=\"application/json\">") + jsonText(input) + QLatin1String("</script>");
    return toVariant(SafeString(out, SafeString::Safe));
}

QVariant ToJsonFilter::applyFilter(const QVariant &input, const QVariant &, bool) const
{
    return toVariant(SafeString(jsonText(input), SafeString::Safe));
}
