// Text operations shared by the localizers: filling message arguments and count markers.
#include "l10n/localizerhelpers_p.h"

#include <quillet/safestring.h>

#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QVariant>

namespace Quillet
{

QString applyArguments(const QString &text, const QVariantList &arguments)
{
    const QChar fill = QLatin1Char(' ');
    QString result = text;
    for (const QVariant &argument : arguments) {
        // Without a '%' no placeholder is left; skipping the call spares the
        // "argument missing" warning of QString::arg for surplus arguments.
        if (!result.contains(QLatin1Char('%')))
            break;
        const int type = argument.typeId();
        if (type == QMetaType::Int) {
            result = result.arg(qlonglong(argument.toInt()), 0, 10, fill);
        } else if (type == QMetaType::Double) {
            result = result.arg(argument.toDouble(), 0, 'g', -1, fill);
        } else if (type == QMetaType::QDateTime) {
            result = result.arg(argument.toDateTime().toString(Qt::TextDate), 0, fill);
        } else if (type == qMetaTypeId<SafeString>()) {
            // No conversion to QString is registered for SafeString, and every
            // string read from a Context is one: take its text directly, or
            // the value would silently vanish from the message.
            result = result.arg(static_cast<const SafeString *>(argument.constData())->string(), 0, fill);
        } else {
            result = result.arg(argument.toString(), 0, fill);
        }
    }
    return result;
}

QString applyCount(const QString &text, int n)
{
    if (n < 0)
        return text;
    QString result = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = result.indexOf(QLatin1Char('%'), from);
        if (p < 0)
            break;
        const bool localized = p + 1 < result.size() && result.at(p + 1) == QLatin1Char('L');
        const qsizetype last = localized ? p + 2 : p + 1;
        if (last >= result.size() || result.at(last) != QLatin1Char('n')) {
            from = last;
            continue;
        }
        const QString count = localized ? QStringLiteral("%L1").arg(qlonglong(n), 0, 10, QLatin1Char(' '))
                                        : QString::number(n, 10);
        result.replace(p, last - p + 1, count);
        from = p + count.size();
    }
    return result;
}

} // namespace Quillet
