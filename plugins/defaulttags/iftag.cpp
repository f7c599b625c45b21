// The if tag: parsing of its branches and rendering of the first branch whose condition holds.
#include "iftag.h"

#include "tagutils.h"

#include <quillet/parser.h>

using namespace Quillet;

IfNode::IfNode(QObject *parent)
    : Node(parent)
{
}

IfNode::~IfNode() = default;

void IfNode::addBranch(std::unique_ptr<IfExpression> condition, const NodeList &body)
{
    m_branches.push_back(Branch{std::move(condition), body});
}

void IfNode::render(OutputStream *stream, Context *c) const
{
    for (const Branch &branch : m_branches) {
        if (!branch.condition || branch.condition->isTrue(c)) {
            branch.body.render(stream, c);
            return;
        }
    }
}

Node *IfNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    auto *node = new IfNode(p);
    QStringList words = smartSplit(tagContent);
    QString tag = words.takeFirst();
    QString content = tagContent;
    const QStringList stops{QStringLiteral("elif"), QStringLiteral("else"), QStringLiteral("endif")};
    for (;;) {
        std::unique_ptr<IfExpression> condition = IfExpression::parse(words, p, tag, content);
        const NodeList body = p->parse(node, stops);
        node->addBranch(std::move(condition), body);
        const Token closing = p->takeNextToken();
        const QString cmd = TagUtils::command(closing);
        if (cmd == QLatin1String("elif")) {
            words = smartSplit(closing.content);
            tag = words.takeFirst();
            content = closing.content;
            continue;
        }
        if (cmd == QLatin1String("else")) {
            TagUtils::requireBareClosingTag(closing, cmd);
            node->addBranch(nullptr, p->parse(node, QStringLiteral("endif")));
            TagUtils::requireBareClosingTag(p->takeNextToken(), QStringLiteral("endif"));
            return node;
        }
        TagUtils::requireBareClosingTag(closing, cmd);
        return node;
    }
}
