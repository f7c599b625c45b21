// The autoescape tag: parsing and rendering, restoring the setting however the body's render ends.
#include "autoescapetag.h"

#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>

#include <QtCore/QScopeGuard>

#include <memory>

using namespace Quillet;

// Compiles an autoescape block into a node holding the chosen setting and the body, then renders
// that body with the context switched to the setting. The factory checks the argument and creates
// the node before parsing the body.
AutoescapeNode::AutoescapeNode(bool autoescape, QObject *parent)
    : Node(parent)
    , m_autoescape(autoescape)
{
}

void AutoescapeNode::setBody(const NodeList &body)
{
    m_body = body;
}

void AutoescapeNode::render(OutputStream *stream, Context *c) const
{
    // The old setting is captured before the switch and put back even when the body throws, so a
    // nested block returns to its outer setting.
    const auto restore = qScopeGuard([c, saved = c->autoEscape()] { c->setAutoEscape(saved); });
    c->setAutoEscape(m_autoescape);
    m_body.render(stream, c);
}

Node *AutoescapeNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList words = smartSplit(tagContent);
    if (words.size() != 2 || (words.at(1) != QLatin1String("on") && words.at(1) != QLatin1String("off")))
        throw TagUtils::formError(QStringLiteral("autoescape"), QStringLiteral("autoescape on|off"), tagContent);
    // Owned here while the body is parsed, so an exception there frees the node.
    auto node = std::make_unique<AutoescapeNode>(words.at(1) == QLatin1String("on"), nullptr);
    node->setBody(p->parseBody(node.get(), QStringLiteral("endautoescape")));
    return node.release();
}
