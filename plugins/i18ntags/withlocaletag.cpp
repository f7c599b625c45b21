// The with_locale tag: parsing and rendering; the locale is popped however the body's render ends.
#include "withlocaletag.h"

#include "tagutils.h"

#include <quillet/abstractlocalizer.h>
#include <quillet/context.h>
#include <quillet/parser.h>

using namespace Quillet;

namespace
{
class LocaleGuard
{
public:
    LocaleGuard(const QSharedPointer<AbstractLocalizer> &localizer, const QString &locale)
        : m_localizer(localizer)
    {
        m_localizer->pushLocale(locale);
    }
    ~LocaleGuard() { m_localizer->popLocale(); }
    LocaleGuard(const LocaleGuard &) = delete;
    LocaleGuard &operator=(const LocaleGuard &) = delete;

private:
    // Held so that the localizer outlives the body even if the body replaced the context's localizer.
    QSharedPointer<AbstractLocalizer> m_localizer;
};
} // namespace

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
    LocaleGuard guard(c->localizer(), TagUtils::plainText(m_locale.resolve(c)));
    m_body.render(stream, c);
}

Node *WithLocaleNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList words = smartSplit(tagContent);
    if (words.size() != 2) {
        throw TagUtils::formError(QStringLiteral("with_locale"), QStringLiteral("with_locale \"locale\""),
                                  tagContent);
    }
    auto *node = new WithLocaleNode(FilterExpression(words.at(1), p), p);
    node->setBody(p->parse(node, QStringLiteral("endwith_locale")));
    TagUtils::requireBareClosingTag(p->takeNextToken(), QStringLiteral("endwith_locale"));
    return node;
}
