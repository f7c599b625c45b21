// The ifequal and ifnotequal tags: parsing and rendering.
#include "ifequaltag.h"

#include "tagutils.h"

#include <quillet/parser.h>
#include <quillet/util.h>

#include <memory>

using namespace Quillet;

// One flag, set on the factory and copied into each node, tells the two tags apart, so they share
// all parsing and rendering here. getNode() creates the node first, parses the bodies with it as
// their parent node, then hands them over through setBodies().
IfEqualNode::IfEqualNode(const FilterExpression &lhs, const FilterExpression &rhs, bool negate, QObject *parent)
    : Node(parent)
    , m_lhs(lhs)
    , m_rhs(rhs)
    , m_negate(negate)
{
}

void IfEqualNode::setBodies(const NodeList &trueBody, const NodeList &falseBody)
{
    m_trueBody = trueBody;
    m_falseBody = falseBody;
}

void IfEqualNode::render(OutputStream *stream, Context *c) const
{
    // With m_negate set, equal operands give true != true, which is false, so the false body
    // renders; unequal ones select the true body.
    const bool equal = equals(m_lhs.resolve(c), m_rhs.resolve(c));
    (equal != m_negate ? m_trueBody : m_falseBody).render(stream, c);
}

IfEqualNodeFactory::IfEqualNodeFactory(bool negate, QObject *parent)
    : AbstractNodeFactory(parent)
    , m_negate(negate)
{
}

Node *IfEqualNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QString tag = m_negate ? QStringLiteral("ifnotequal") : QStringLiteral("ifequal");
    const QStringList words = smartSplit(tagContent);
    // The tag name counts as a word: "ifequal a b" splits into three.
    if (words.size() != 3)
        throw TagUtils::formError(tag, tag + QStringLiteral(" a b"), tagContent);

    // The node has no QObject parent yet, so the unique_ptr frees it if parsing a body throws.
    auto node = std::make_unique<IfEqualNode>(FilterExpression(words.at(1), p), FilterExpression(words.at(2), p), m_negate,
                                              nullptr);
    // The end tag is built from the opening name, so ifnotequal closes with endifnotequal.
    const auto [trueBody, falseBody] = p->parseBodies(node.get(), QStringLiteral("else"), QStringLiteral("end") + tag);
    node->setBodies(trueBody, falseBody);
    return node.release();
}
