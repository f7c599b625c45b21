// The load tag: loads each named library through the parser; rendering does nothing.
#include "loadtag.h"

#include "tagutils.h"

#include <quillet/parser.h>

using namespace Quillet;

LoadNode::LoadNode(QObject *parent)
    : TextNode(QString(), parent)
{
}

void LoadNode::render(OutputStream *, Context *) const
{
}

Node *LoadNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList words = smartSplit(tagContent);
    if (words.size() < 2)
        throw TagUtils::formError(QStringLiteral("load"), QStringLiteral("load library [library ...]"), tagContent);
    for (int i = 1; i < words.size(); ++i)
        p->loadLib(words.at(i));
    return new LoadNode(p);
}
