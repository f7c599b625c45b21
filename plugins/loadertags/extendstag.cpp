// The extends tag: parsing, and rendering the parent with the chain's block stack filled.
#include "extendstag.h"

#include "blocktag.h"
#include "loaderstate.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>

#include <memory>

using namespace Quillet;

namespace
{
// Every block of a template's current node list, nested ones included.
QList<const BlockNode *> blocksOf(const NodeList &nodes)
{
    QList<const BlockNode *> blocks;
    for (const Node *node : nodes) {
        if (const auto *block = qobject_cast<const BlockNode *>(node))
            blocks.append(block);
        // The search goes through all descendants but leaves out the node itself, which is why the
        // node is tested separately above. It relies on nested nodes being QObject children of the
        // nodes around them.
        const QList<BlockNode *> nested = node->findChildren<BlockNode *>();
        for (const BlockNode *block : nested)
            blocks.append(block);
    }
    return blocks;
}

// Whether the list's first node that is not text extends a further parent.
bool extendsFurther(const NodeList &nodes)
{
    for (const Node *node : nodes) {
        if (qobject_cast<const TextNode *>(node))
            continue;
        return qobject_cast<const ExtendsNode *>(node) != nullptr;
    }
    // A list that is empty or holds only text has no further parent.
    return false;
}
} // namespace

ExtendsNode::ExtendsNode(const FilterExpression &parentName, const QString &expressionText, QObject *parent)
    : Node(parent)
    , m_parentName(parentName)
    , m_expressionText(expressionText)
{
}

void ExtendsNode::setBody(const NodeList &body)
{
    // Only the blocks are kept, so text and tags outside them are not rendered by this node. The
    // pointers do not own the blocks, which must live as long as this node.
    m_blocks = blocksOf(body);
}

void ExtendsNode::render(OutputStream *stream, Context *c) const
{
    // Stays null if entering the parent fails, and the chain step is then added with that null.
    const TemplateImpl *rendered = nullptr;
    try {
        renderParent(stream, c, &rendered);
    } catch (Exception &e) {
        addChainStep(e, this, rendered, ErrorPosition::ExtendedBy);
        throw;
    }
}

void ExtendsNode::renderParent(OutputStream *stream, Context *c, const TemplateImpl **rendered) const
{
    const EnteredTemplate parent(this, m_parentName, m_expressionText, c, QStringLiteral("extends"), m_policy);
    *rendered = parent.impl();
    const NodeList parentNodes = parent.impl()->nodeList();
    BlockStack *stack = parent.state()->blocks();
    // Order matters: when c extends b and b extends a, c's node adds c's blocks first. Rendering
    // b's nodes below then runs b's own extends node, which adds b's blocks and, since a extends
    // nothing, a's as well.
    stack->addParentBlocks(m_blocks);
    // The root of the chain has no extends node of its own to add its blocks; block.super needs them.
    if (!extendsFurther(parentNodes))
        stack->addParentBlocks(blocksOf(parentNodes));
    // Runs while the entered parent is still in scope, since its state owns the stack that the
    // blocks draw on.
    parentNodes.render(stream, c);
}

Node *ExtendsNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    p->templatePolicy().checkTemplateLoads(QStringLiteral("extends"));
    const TagUtils::Words words = TagUtils::splitWords(tagContent);
    if (words.size() != 2)
        throw TagUtils::formError(QStringLiteral("extends"), QStringLiteral("extends \"name\""), tagContent);
    const QString expressionText = words.at(1).toString();
    const FilterExpression parentName(expressionText, p);
    p->useTemplate(parentName);
    auto node = std::make_unique<ExtendsNode>(parentName, expressionText, nullptr);
    node->setTemplatePolicy(p->templatePolicy());
    // No end tag is named, so the rest of the template becomes the body, with this node as the
    // parent of what is parsed.
    const NodeList body = p->parse(node.get());
    // A second extends tag would be a descendant of this node, so the search finds it at any
    // depth.
    if (!node->findChildren<ExtendsNode *>().isEmpty()) {
        throw TagUtils::argumentError(QStringLiteral("extends"), QStringLiteral("may appear only once in a template"),
                                      tagContent);
    }
    node->setBody(body);
    return node.release();
}
