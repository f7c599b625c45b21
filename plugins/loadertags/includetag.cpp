// The include tag: parsing and rendering.
#include "includetag.h"

#include "extendstag.h"
#include "loaderstate.h"
#include "tagutils.h"

#include <quillet/parser.h>

#include <QtCore/QScopeGuard>

using namespace Quillet;

IncludeNode::IncludeNode(const FilterExpression &name, const QString &expressionText, QObject *parent)
    : Node(parent)
    , m_name(name)
    , m_expressionText(expressionText)
{
}

void IncludeNode::render(OutputStream *stream, Context *c) const
{
    const EnteredTemplate included(this, m_name, m_expressionText, c, QStringLiteral("include"));
    // The included template gets block stacks of its own.
    LoaderState *state = included.state();
    state->pushChain();
    const auto popChain = qScopeGuard([state] { state->popChain(); });
    // The node list is rendered here rather than through TemplateImpl::render, which would clear the media
    // recorded so far and keep errors to the included template instead of failing this render.
    included.impl()->nodeList().render(stream, c);
}

Node *IncludeNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList words = smartSplit(tagContent);
    if (words.size() != 2)
        throw TagUtils::formError(QStringLiteral("include"), QStringLiteral("include \"name\""), tagContent);
    return new IncludeNode(FilterExpression(words.at(1), p), words.at(1), p);
}
