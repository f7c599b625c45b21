// The ifchanged tag: parsing, and the comparison with what the previous iteration saw.
#include "ifchangedtag.h"

#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>
#include <quillet/rendercontext.h>
#include <quillet/util.h>

using namespace Quillet;

namespace
{
bool sameValues(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!equals(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// The first iteration of the enclosing loop starts afresh, so that an inner loop run again by an outer one
// shows its first value again.
bool startsLoop(Context *c)
{
    const QVariant loop = c->lookup(QStringLiteral("forloop"));
    return loop.typeId() == QMetaType::QVariantHash && loop.toHash().value(QStringLiteral("first")).toBool();
}
} // namespace

IfChangedNode::IfChangedNode(const QList<FilterExpression> &watched, QObject *parent)
    : Node(parent)
    , m_watched(watched)
{
}

void IfChangedNode::setBodies(const NodeList &changedBody, const NodeList &unchangedBody)
{
    m_changedBody = changedBody;
    m_unchangedBody = unchangedBody;
}

void IfChangedNode::render(OutputStream *stream, Context *c) const
{
    QVariantList current;
    QString rendered;
    if (m_watched.isEmpty()) {
        rendered = TagUtils::renderToString(m_changedBody, stream, c);
        current.append(rendered);
    } else {
        for (const FilterExpression &fe : m_watched)
            current.append(fe.resolve(c));
    }

    // Rendering above may have added entries for other nodes, so the reference is taken only now.
    QVariant &previous = c->renderContext()->data(this);
    const bool changed = startsLoop(c) || !previous.isValid() || !sameValues(previous.toList(), current);
    if (!changed) {
        m_unchangedBody.render(stream, c);
        return;
    }
    previous = current;
    if (m_watched.isEmpty())
        (*stream) << rendered;
    else
        m_changedBody.render(stream, c);
}

Node *IfChangedNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    QStringList words = smartSplit(tagContent);
    words.removeFirst();
    auto *node = new IfChangedNode(getFilterExpressionList(words, p), p);
    const auto [changedBody, unchangedBody] =
        p->parseBodies(node, QStringLiteral("else"), QStringLiteral("endifchanged"));
    node->setBodies(changedBody, unchangedBody);
    return node;
}
