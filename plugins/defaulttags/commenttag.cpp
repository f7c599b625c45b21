// The comment tag: skips its body while parsing and renders nothing.
#include "commenttag.h"

#include <quillet/parser.h>

using namespace Quillet;

CommentNode::CommentNode(QObject *parent)
    : TextNode(QString(), parent)
{
}

void CommentNode::render(OutputStream *, Context *) const
{
}

Node *CommentNodeFactory::getNode(const QString &, Parser *p) const
{
    p->skipPast(QStringLiteral("endcomment"));
    return new CommentNode(p);
}
