// The for tag: parsing of its loop header and the loop itself, which reuses one scope and one forloop hash.
#include "fortag.h"

#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>
#include <quillet/util.h>

#include <QtCore/QAssociativeIterable>

#include <algorithm>

using namespace Quillet;

namespace
{
QString forloopKey()
{
    return QStringLiteral("forloop");
}
} // namespace

ForNode::ForNode(const QStringList &loopVars, const FilterExpression &sequence, bool reversed, QObject *parent)
    : Node(parent)
    , m_loopVars(loopVars)
    , m_sequence(sequence)
    , m_reversed(reversed)
{
}

void ForNode::setBodies(const NodeList &loopBody, const NodeList &emptyBody)
{
    m_loopBody = loopBody;
    m_emptyBody = emptyBody;
}

QVariantList ForNode::iterationList(const QVariant &value)
{
    if (!value.isValid())
        return {};
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (isSafeString(value))
        return {value};
    if (value.canConvert<QVariantHash>()) {
        // Hash order changes from run to run; sorted keys make the output reproducible.
        const QAssociativeIterable mapping = value.value<QAssociativeIterable>();
        QVariantList items;
        items.reserve(mapping.size());
        for (auto it = mapping.begin(), end = mapping.end(); it != end; ++it)
            items.append(QVariant(QVariantList{it.key(), it.value()}));
        if (value.typeId() != QMetaType::QVariantMap) {
            std::sort(items.begin(), items.end(), [](const QVariant &a, const QVariant &b) {
                return TagUtils::plainText(a.toList().first()) < TagUtils::plainText(b.toList().first());
            });
        }
        return items;
    }
    if (value.canConvert<QVariantList>())
        return value.value<QVariantList>();
    return {};
}

void ForNode::render(OutputStream *stream, Context *c) const
{
    const QVariantList items = iterationList(m_sequence.resolve(c));
    if (items.isEmpty()) {
        m_emptyBody.render(stream, c);
        return;
    }
    renderLoop(items, stream, c);
}

void ForNode::renderLoop(const QVariantList &items, OutputStream *stream, Context *c) const
{
    const QVariant parentLoop = c->lookup(forloopKey());
    TagUtils::ScopeGuard scope(c);

    QVariantHash loop;
    if (parentLoop.isValid())
        loop.insert(QStringLiteral("parentloop"), parentLoop);
    for (const QString &key : {QStringLiteral("counter"), QStringLiteral("counter0"), QStringLiteral("revcounter"),
                               QStringLiteral("revcounter0"), QStringLiteral("first"), QStringLiteral("last")})
        loop.insert(key, QVariant());
    // Iterators taken while the hash is not yet shared point into the very data the context holds after the
    // insert below, so each iteration updates forloop in place instead of building and inserting a new hash.
    // Nothing inserts into the hash afterwards, so they stay valid.
    const auto counter = loop.find(QStringLiteral("counter"));
    const auto counter0 = loop.find(QStringLiteral("counter0"));
    const auto revcounter = loop.find(QStringLiteral("revcounter"));
    const auto revcounter0 = loop.find(QStringLiteral("revcounter0"));
    const auto first = loop.find(QStringLiteral("first"));
    const auto last = loop.find(QStringLiteral("last"));
    c->insert(forloopKey(), loop);

    const int count = items.size();
    const bool unpack = m_loopVars.size() > 1;
    const QString &loopVar = m_loopVars.first();
    for (int i = 0; i < count; ++i) {
        const QVariant &item = items.at(m_reversed ? count - 1 - i : i);
        *counter = i + 1;
        *counter0 = i;
        *revcounter = count - i;
        *revcounter0 = count - i - 1;
        *first = i == 0;
        *last = i == count - 1;
        if (unpack) {
            // An item that is not a sequence unpacks as itself into the first name.
            QVariantList parts = iterationList(item);
            if (parts.isEmpty() && item.isValid())
                parts.append(item);
            for (int v = 0; v < m_loopVars.size(); ++v)
                c->insert(m_loopVars.at(v), v < parts.size() ? parts.at(v) : QVariant());
        } else {
            c->insert(loopVar, item);
        }
        m_loopBody.render(stream, c);
    }
}

Node *ForNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    QStringList words = smartSplit(tagContent);
    bool reversed = false;
    if (words.size() > 4 && words.last() == QLatin1String("reversed")) {
        reversed = true;
        words.removeLast();
    }
    if (words.size() < 4 || words.at(words.size() - 2) != QLatin1String("in"))
        throw TagUtils::formError(QStringLiteral("for"), QStringLiteral("for x in y"), tagContent);

    const QStringList names = words.mid(1, words.size() - 3).join(QLatin1Char(' ')).split(QLatin1Char(','));
    QStringList loopVars;
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        if (!TagUtils::isPlainName(trimmed)) {
            throw TagUtils::argumentError(QStringLiteral("for"),
                                          QStringLiteral("has an invalid loop variable '%1'").arg(trimmed),
                                          tagContent);
        }
        loopVars.append(trimmed);
    }

    auto *node = new ForNode(loopVars, FilterExpression(words.last(), p), reversed, p);
    const NodeList loopBody = p->parse(node, QStringList{QStringLiteral("empty"), QStringLiteral("endfor")});
    Token closing = p->takeNextToken();
    NodeList emptyBody;
    if (TagUtils::command(closing) == QLatin1String("empty")) {
        TagUtils::requireBareClosingTag(closing, QStringLiteral("empty"));
        emptyBody = p->parse(node, QStringLiteral("endfor"));
        closing = p->takeNextToken();
    }
    TagUtils::requireBareClosingTag(closing, QStringLiteral("endfor"));
    node->setBodies(loopBody, emptyBody);
    return node;
}
