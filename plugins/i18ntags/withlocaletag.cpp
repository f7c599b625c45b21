// The with_locale tag: parsing and rendering; the locale is popped however the body's render ends.
#include "withlocaletag.h"

#include "tagutils.h"

#include <quillet/abstractlocalizer.h>
#include <quillet/context.h>
#include <quillet/parser.h>

#include <QtCore/QScopeGuard>

#include <memory>

using namespace Quillet;

WithLocaleNode::WithLocaleNode(const FilterExpression &locale, QObject *parent)
    : Node(parent)
    , m_locale(locale)
{
}

void WithLocaleNode::setBody(const NodeList &body)
{
    m_body = body;
}

void WithLocaleNode::render(OutputStream *stream, Context *c) const
{
    // The localizer is held, so that the one pushed to is popped even if the body replaced the context's.
    const QSharedPointer<AbstractLocalizer> localizer = c->localizer();
    localizer->pushLocale(TagUtils::plainText(m_locale.resolve(c)));
    const auto pop = qScopeGuard([&localizer] { localizer->popLocale(); });
    m_body.render(stream, c);
}

Node *WithLocaleNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList words = smartSplit(tagContent);
    if (words.size() != 2) {
        throw TagUtils::formError(QStringLiteral("with_locale"), QStringLiteral("with_locale \"locale\""),
                                  tagContent);
    }
    auto node = std::make_unique<WithLocaleNode>(FilterExpression(words.at(1), p), nullptr);
    node->setBody(p->parseBody(node.get(), QStringLiteral("endwith_locale")));
    return node.release();
}
