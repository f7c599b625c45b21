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

// A forloop hash and where its changing values sit, so that an iteration updates them without a lookup.
struct LoopHash {
    QVariantHash hash;
    QVariantHash::iterator counter, counter0, revcounter, revcounter0, first, last;
    bool located = false;

    // Makes the hash this loop's alone (copies of it can outlive an iteration: ifchanged keeps one, a script
    // may keep one) and finds the values in it; does nothing while no copy is around.
    void makeExclusive()
    {
        if (located && hash.isDetached())
            return;
        hash.detach();
        located = true;
        counter = hash.find(QStringLiteral("counter"));
        counter0 = hash.find(QStringLiteral("counter0"));
        revcounter = hash.find(QStringLiteral("revcounter"));
        revcounter0 = hash.find(QStringLiteral("revcounter0"));
        first = hash.find(QStringLiteral("first"));
        last = hash.find(QStringLiteral("last"));
    }
};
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

    // One forloop hash serves every iteration: the context lets go of its copy before the update, so the hash
    // is updated in place, with no new table and no lookups, unless a copy of it from an earlier iteration is
    // still around; then that copy keeps its values and the loop writes to a fresh copy.
    // The keys are hashed once per process; each loop starts from a copy of this table.
    static const QVariantHash prototype = [] {
        QVariantHash hash;
        for (const QString &key : {QStringLiteral("counter"), QStringLiteral("counter0"), QStringLiteral("revcounter"),
                                   QStringLiteral("revcounter0"), QStringLiteral("first"), QStringLiteral("last")})
            hash.insert(key, QVariant());
        return hash;
    }();
    LoopHash loop;
    loop.hash = prototype;
    if (parentLoop.isValid())
        loop.hash.insert(QStringLiteral("parentloop"), parentLoop);
    const int count = items.size();
    const bool unpack = m_loopVars.size() > 1;
    const QString &loopVar = m_loopVars.first();
    for (int i = 0; i < count; ++i) {
        const QVariant &item = items.at(m_reversed ? count - 1 - i : i);
        if (i > 0)
            c->insert(forloopKey(), QVariant());
        loop.makeExclusive();
        *loop.counter = i + 1;
        *loop.counter0 = i;
        *loop.revcounter = count - i;
        *loop.revcounter0 = count - i - 1;
        *loop.first = i == 0;
        *loop.last = i == count - 1;
        c->insert(forloopKey(), loop.hash);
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
