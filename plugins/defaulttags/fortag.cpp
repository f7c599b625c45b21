// The for tag: parsing of its loop header and the loop itself, which reuses one scope and one forloop hash.
#include "fortag.h"

#include "containers.h"
#include "ifchangedtag.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>
#include <quillet/renderlimits.h>
#include <quillet/util.h>

#include <QtCore/QAssociativeIterable>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Quillet;

namespace
{
QString forloopKey()
{
    return QStringLiteral("forloop");
}

QString parentloopKey()
{
    return QStringLiteral("parentloop");
}

// A forloop hash and where its values sit, so that an iteration updates them without a lookup. The addresses
// hold while no key is added or removed and the table is not copied; each of those is followed by locating again.
struct LoopHash {
    QVariantHash hash;
    QVariant *counter = nullptr;
    QVariant *counter0 = nullptr;
    QVariant *revcounter = nullptr;
    QVariant *revcounter0 = nullptr;
    QVariant *first = nullptr;
    QVariant *last = nullptr;
    QVariant *parent = nullptr;
    bool located = false;
    bool hasParent = false;

    // Makes the hash this loop's alone (copies of it can outlive an iteration: ifchanged keeps one, a script
    // may keep one) and finds the values in it; does nothing while no copy is around.
    void makeExclusive()
    {
        if (located && hash.isDetached())
            return;
        hash.detach();
        located = true;
        counter = &hash.find(QStringLiteral("counter")).value();
        counter0 = &hash.find(QStringLiteral("counter0")).value();
        revcounter = &hash.find(QStringLiteral("revcounter")).value();
        revcounter0 = &hash.find(QStringLiteral("revcounter0")).value();
        first = &hash.find(QStringLiteral("first")).value();
        last = &hash.find(QStringLiteral("last")).value();
        parent = hasParent ? &hash.find(parentloopKey()).value() : nullptr;
    }
};

// Hashes of finished loops that nothing else holds any more, for the next loops on this thread: a loop then
// starts without building a table and ends without freeing one. Every loop has the same keys (but parentloop)
// and writes all of its values before anyone can see them, so a reused hash holds exactly what a new one would.
constexpr size_t maxSpareLoopHashes = 16;
thread_local std::vector<LoopHash> spareLoopHashes;

LoopHash takeLoopHash(const QVariant &parentLoop)
{
    // The keys are hashed once per process; a loop without a spare hash starts from a copy of this table.
    static const QVariantHash prototype = [] {
        QVariantHash hash;
        for (const QString &key : {QStringLiteral("counter"), QStringLiteral("counter0"), QStringLiteral("revcounter"),
                                   QStringLiteral("revcounter0"), QStringLiteral("first"), QStringLiteral("last")})
            hash.insert(key, QVariant());
        return hash;
    }();
    LoopHash loop;
    if (spareLoopHashes.empty()) {
        loop.hash = prototype;
    } else {
        loop = std::move(spareLoopHashes.back());
        spareLoopHashes.pop_back();
    }
    if (parentLoop.isValid()) {
        if (loop.hasParent && loop.located) {
            *loop.parent = parentLoop;
        } else {
            loop.hash.insert(parentloopKey(), parentLoop);
            loop.hasParent = true;
            loop.located = false;
        }
    } else if (loop.hasParent) {
        // Removing a key may move other entries.
        loop.hash.remove(parentloopKey());
        loop.hasParent = false;
        loop.located = false;
    }
    return loop;
}

// Keeps @p loop for a later loop when nothing else holds its hash; the parent loop's hash is let go, so that the
// outer loop can go on updating its own hash in place.
void giveBackLoopHash(LoopHash &&loop)
{
    if (!loop.located || !loop.hash.isDetached() || spareLoopHashes.size() >= maxSpareLoopHashes)
        return;
    if (loop.hasParent)
        *loop.parent = QVariant();
    spareLoopHashes.push_back(std::move(loop));
}
} // namespace

ForNode::ForNode(const QStringList &loopVars, const FilterExpression &sequence, bool reversed, QObject *parent)
    : Node(parent)
    , m_loopVars(loopVars)
    , m_loopVar(loopVars.first())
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
    if (isSafeString(value))
        return {value};
    if (Containers::isMapping(value)) {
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
    QVariantList items;
    if (sequenceItems(value, &items))
        return items;
    // Other values Qt can convert to a list (a byte array, as its bytes) iterate as that list.
    if (value.canConvert<QVariantList>())
        return value.value<QVariantList>();
    return {};
}

void ForNode::render(OutputStream *stream, Context *c) const
{
    IfChangedNode::loopRunStarts(this, c);
    const QVariantList items = iterationList(m_sequence.resolve(c));
    if (items.isEmpty()) {
        m_emptyBody.render(stream, c);
        return;
    }
    renderLoop(items, stream, c);
}

void ForNode::renderLoop(const QVariantList &items, OutputStream *stream, Context *c) const
{
    // One forloop hash serves every iteration: the context lets go of its copy before the update, so the hash
    // is updated in place, with no new table and no lookups, unless a copy of it from an earlier iteration is
    // still around; then that copy keeps its values and the loop writes to a fresh copy.
    LoopHash loop = takeLoopHash(c->lookup(forloopKey()));
    {
        Context::Scope scope(c);
        const int count = items.size();
        const bool unpack = m_loopVars.size() > 1;
        for (int i = 0; i < count; ++i) {
            RenderLimits::countLoopIterations();
            const QVariant &item = items.at(m_reversed ? count - 1 - i : i);
            if (i > 0)
                c->insert(forloopKey(), QVariant());
            loop.makeExclusive();
            // setValue writes over a value of the same type in place.
            loop.counter->setValue(i + 1);
            loop.counter0->setValue(i);
            loop.revcounter->setValue(count - i);
            loop.revcounter0->setValue(count - i - 1);
            loop.first->setValue(i == 0);
            loop.last->setValue(i == count - 1);
            c->insert(forloopKey(), loop.hash);
            if (unpack) {
                // An item that is not a sequence unpacks as itself into the first name.
                QVariantList parts = iterationList(templateValue(item));
                if (parts.isEmpty() && item.isValid())
                    parts.append(item);
                for (int v = 0; v < m_loopVars.size(); ++v)
                    c->insert(m_loopVars.at(v), v < parts.size() ? parts.at(v) : QVariant());
            } else {
                c->insert(m_loopVar, item);
            }
            m_loopBody.render(stream, c);
        }
    }
    // The scope, and with it the context's copy of the hash, is gone.
    giveBackLoopHash(std::move(loop));
}

Node *ForNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    TagUtils::Words words = TagUtils::splitWords(tagContent);
    bool reversed = false;
    if (words.size() > 4 && words.last() == QLatin1String("reversed")) {
        reversed = true;
        words.removeLast();
    }
    if (words.size() < 4 || words.at(words.size() - 2) != QLatin1String("in"))
        throw TagUtils::formError(QStringLiteral("for"), QStringLiteral("for x in y"), tagContent);

    // The names are the words between "for" and "in", joined by single spaces and cut at the commas.
    QString joined;
    QStringView names = words.at(1);
    if (words.size() > 4) {
        for (qsizetype i = 1; i < words.size() - 2; ++i) {
            if (i > 1)
                joined += QLatin1Char(' ');
            joined += words.at(i);
        }
        names = joined;
    }
    QStringList loopVars;
    for (const QStringView name : names.tokenize(QLatin1Char(','))) {
        const QStringView trimmed = name.trimmed();
        if (!TagUtils::isVariableName(trimmed)) {
            throw TagUtils::argumentError(QStringLiteral("for"),
                                          QStringLiteral("has an invalid loop variable '%1'").arg(trimmed),
                                          tagContent);
        }
        loopVars.append(trimmed.toString());
    }

    const FilterExpression sequence(words.last(), p);
    auto node = std::make_unique<ForNode>(loopVars, sequence, reversed, nullptr);
    const Parser::Scope scope(p);
    p->bindName(forloopKey());
    // Unpacked names hold parts of an item, which the checker does not follow.
    if (loopVars.size() == 1)
        p->bindName(loopVars.first(), sequence, Parser::BindsItems);
    else
        for (const QString &name : std::as_const(loopVars))
            p->bindName(name);
    const auto [loopBody, emptyBody] = p->parseBodies(node.get(), QStringLiteral("empty"), QStringLiteral("endfor"));
    node->setBodies(loopBody, emptyBody);
    return node.release();
}
