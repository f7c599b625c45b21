// The filter tag: parsing of the chain and rendering of the filtered body.
#include "filtertag.h"

#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>
#include <quillet/util.h>

using namespace Quillet;

FilterNode::FilterNode(const FilterExpression &chain, QObject *parent)
    : Node(parent)
    , m_chain(chain)
{
}

void FilterNode::setBody(const NodeList &body)
{
    m_body = body;
}

QString FilterNode::bodyName()
{
    return QStringLiteral("quillet_filter_tag_body");
}

void FilterNode::render(OutputStream *stream, Context *c) const
{
    // The body is finished output, escaped where it had to be, so the filters get it marked safe and their
    // result is written as it comes, unless a filter asked for escaping.
    const QString body = TagUtils::renderToString(m_body, stream, c);
    QVariant result;
    {
        TagUtils::ScopeGuard scope(c);
        c->insert(bodyName(), QVariant::fromValue(SafeString(body, SafeString::Safe)));
        // A stream without a device: the filters escape the way the render's stream does, nothing is written.
        const QSharedPointer<OutputStream> sink = stream->clone(nullptr);
        result = m_chain.resolve(sink.data(), c);
    }
    if (result.isValid())
        (*stream) << getSafeString(result);
}

Node *FilterNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList words = smartSplit(tagContent);
    if (words.size() != 2)
        throw TagUtils::formError(QStringLiteral("filter"), QStringLiteral("filter f1[|f2 ...]"), tagContent);
    auto *node = new FilterNode(FilterExpression(FilterNode::bodyName() + QLatin1Char('|') + words.at(1), p), p);
    node->setBody(p->parse(node, QStringLiteral("endfilter")));
    TagUtils::requireBareClosingTag(p->takeNextToken(), QStringLiteral("endfilter"));
    return node;
}
