// The spaceless tag: parsing and rendering.
#include "spacelesstag.h"

#include "tagutils.h"

#include <quillet/parser.h>

#include <QtCore/QRegularExpression>

using namespace Quillet;

void SpacelessNode::setBody(const NodeList &body)
{
    m_body = body;
}

void SpacelessNode::render(OutputStream *stream, Context *c) const
{
    static const QRegularExpression betweenTags(QStringLiteral(">\\s+<"));
    QString text = TagUtils::renderToString(m_body, stream, c);
    text.replace(betweenTags, QStringLiteral("><"));
    (*stream) << text;
}

Node *SpacelessNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    if (tagContent != QLatin1String("spaceless"))
        throw TagUtils::argumentError(QStringLiteral("spaceless"), QStringLiteral("takes no arguments"), tagContent);
    auto *node = new SpacelessNode(p);
    node->setBody(p->parse(node, QStringLiteral("endspaceless")));
    TagUtils::requireBareClosingTag(p->takeNextToken(), QStringLiteral("endspaceless"));
    return node;
}
