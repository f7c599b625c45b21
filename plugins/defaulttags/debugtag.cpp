// The debug tag: parsing and the listing of every scope.
#include "debugtag.h"

#include "containers.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/util.h>

#include <QtCore/QAssociativeIterable>

#include <algorithm>

using namespace Quillet;

namespace
{
// The context does not tell how many scopes it holds, and an empty scope reads like one past the end, so
// the listing looks at a fixed number of them; nesting that deep does not occur in real templates.
constexpr int scopesShown = 256;
constexpr int nestingShown = 16;
} // namespace

QString DebugNode::describe(const QVariant &shown, int depth)
{
    // JSON inside the application's own containers is shown as what it stands for.
    const QVariant value = templateValue(shown);
    if (!value.isValid())
        return QString();
    if (depth > nestingShown)
        return QStringLiteral("...");
    if (value.typeId() == QMetaType::QVariantList) {
        // The printed form of a variable tag, with maps shown as they are at the top level.
        QStringList items;
        const QVariantList list = value.toList();
        for (const QVariant &listed : list) {
            const QVariant item = templateValue(listed);
            if (isSafeString(item))
                items.append(QStringLiteral("u'") + TagUtils::plainText(item) + QLatin1Char('\''));
            else if (item.typeId() == QMetaType::QVariantList || Containers::isMapping(item))
                items.append(describe(item, depth + 1));
            else
                items.append(QString(toString(QVariantList{item}).string()).mid(1).chopped(1));
        }
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.typeId() == QMetaType::QObjectStar) {
        const QObject *object = value.value<QObject *>();
        if (!object)
            return QStringLiteral("null");
        return QStringLiteral("%1(%2)").arg(QString::fromLatin1(object->metaObject()->className()),
                                            object->objectName());
    }
    if (Containers::isMapping(value)) {
        const QAssociativeIterable mapping = value.value<QAssociativeIterable>();
        QList<std::pair<QString, QVariant>> entries;
        for (auto it = mapping.begin(), end = mapping.end(); it != end; ++it)
            entries.append({TagUtils::plainText(it.key()), it.value()});
        std::sort(entries.begin(), entries.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList texts;
        for (const auto &entry : entries)
            texts.append(entry.first + QStringLiteral(": ") + describe(entry.second, depth + 1));
        return QLatin1Char('{') + texts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return TagUtils::plainText(value);
}

void DebugNode::render(OutputStream *stream, Context *c) const
{
    QString text;
    for (int depth = 0; depth < scopesShown; ++depth) {
        const QVariantHash scope = c->stackHash(depth);
        QStringList names = scope.keys();
        std::sort(names.begin(), names.end());
        for (const QString &name : names)
            text += name + QStringLiteral(" = ") + describe(scope.value(name)) + QLatin1Char('\n');
    }
    (*stream) << stream->escape(text);
}

Node *DebugNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    if (tagContent != QLatin1String("debug"))
        throw TagUtils::argumentError(QStringLiteral("debug"), QStringLiteral("takes no arguments"), tagContent);
    return new DebugNode(p);
}
