// The ifchanged tag: parsing, and the comparison with what the previous iteration saw.
#include "ifchangedtag.h"

#include "fortag.h"
#include "rangetag.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>
#include <quillet/rendercontext.h>
#include <quillet/template.h>
#include <quillet/util.h>

#include <memory>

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

// For an ifchanged with no loop around it in its own template (one in an included template): the first iteration
// of the loop it renders in starts afresh.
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

void IfChangedNode::loopRunStarts(const Node *loop, Context *c)
{
    QVariant &runs = c->renderContext()->data(loop);
    runs = runs.toLongLong() + 1;
}

const Node *IfChangedNode::enclosingLoop() const
{
    for (QObject *o = parent(); o && !qobject_cast<TemplateImpl *>(o); o = o->parent()) {
        if (qobject_cast<ForNode *>(o) || qobject_cast<RangeNode *>(o))
            return static_cast<const Node *>(o);
    }
    return nullptr;
}

// What the node remembers is [run of its loop, values]: a new run of the innermost loop around it starts afresh,
// even when the node did not render in the first iterations of that run.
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

    const Node *loop = enclosingLoop();
    const qint64 run = loop ? c->renderContext()->data(loop).toLongLong() : 0;

    // Rendering above may have added entries for other nodes, so the reference is taken only now.
    QVariant &previous = c->renderContext()->data(this);
    const QVariantList remembered = previous.toList();
    const bool changed = (loop ? remembered.value(0).toLongLong() != run : startsLoop(c)) || remembered.isEmpty()
        || !sameValues(remembered.value(1).toList(), current);
    if (!changed) {
        m_unchangedBody.render(stream, c);
        return;
    }
    previous = QVariantList{run, QVariant(current)};
    if (m_watched.isEmpty())
        (*stream) << rendered;
    else
        m_changedBody.render(stream, c);
}

Node *IfChangedNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    QStringList words = smartSplit(tagContent);
    words.removeFirst();
    auto node = std::make_unique<IfChangedNode>(getFilterExpressionList(words, p), nullptr);
    const auto [changedBody, unchangedBody] =
        p->parseBodies(node.get(), QStringLiteral("else"), QStringLiteral("endifchanged"));
    node->setBodies(changedBody, unchangedBody);
    return node.release();
}
