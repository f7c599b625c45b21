// The if tag: parsing of its branches and rendering of the first branch whose condition holds.
#include "iftag.h"

#include "tagutils.h"

#include <quillet/parser.h>

#include <memory>

using namespace Quillet;

IfNode::IfNode(QObject *parent)
    : Node(parent)
{
}

IfNode::~IfNode() = default;

void IfNode::addBranch(const TagUtils::Words &conditionWords, Parser *p, QStringView tag, const QString &content)
{
    m_branches.append(Branch{m_conditions.append(conditionWords, p, tag, content), NodeList()});
}

void IfNode::addElseBranch()
{
    m_branches.append(Branch{ElseBranch, NodeList()});
}

void IfNode::setBody(const NodeList &body)
{
    m_branches.last().body = body;
}

void IfNode::render(OutputStream *stream, Context *c) const
{
    for (const Branch &branch : m_branches) {
        if (branch.condition == ElseBranch || m_conditions.isTrue(branch.condition, c)) {
            branch.body.render(stream, c);
            return;
        }
    }
}

Node *IfNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    auto node = std::make_unique<IfNode>(nullptr);
    // The paths the conditions test are guarded in every branch.
    const Parser::Scope scope(p);
    // The words are views into the tag's content: only the operands are copied, as their expressions are made.
    QString content = tagContent;
    TagUtils::Words words = TagUtils::splitWords(content);
    QStringView tag = words.first();
    words.remove(0);
    // The stop list is built once, not per tag.
    static const QStringList stops{QStringLiteral("elif"), QStringLiteral("else"), QStringLiteral("endif")};
    for (;;) {
        node->addBranch(words, p, tag, content);
        node->setBody(p->parse(node.get(), stops));
        const Token closing = p->takeNextToken();
        const QString cmd = TagUtils::command(closing);
        if (cmd == QLatin1String("elif")) {
            content = closing.content;
            words = TagUtils::splitWords(content);
            tag = words.first();
            words.remove(0);
            continue;
        }
        if (cmd == QLatin1String("else")) {
            TagUtils::requireBareClosingTag(closing, cmd, p);
            node->addElseBranch();
            node->setBody(p->parseBody(node.get(), QStringLiteral("endif")));
            return node.release();
        }
        TagUtils::requireBareClosingTag(closing, cmd, p);
        return node.release();
    }
}
