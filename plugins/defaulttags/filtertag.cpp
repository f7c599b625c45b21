// The filter tag: parsing of the chain and rendering of the filtered body.
#include "filtertag.h"

#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/util.h>
#include <quillet/variable.h>

#include <memory>

using namespace Quillet;

namespace
{
// The filter chain of the tag split into its arguments: the text of each argument, in order, and where it
// starts. The chain has already been parsed as a filter expression, so it is well formed.
struct ChainArgument {
    qsizetype start;
    QString text;
};

QList<ChainArgument> chainArguments(const QString &chain)
{
    QList<ChainArgument> arguments;
    qsizetype i = 0;
    const qsizetype size = chain.size();
    while (i < size) {
        if (chain.at(i) != QLatin1Char(':')) {
            ++i;
            continue;
        }
        const qsizetype start = ++i;
        // A quoted string (also inside _( )) ends at its closing quote; anything else at the next filter.
        bool inQuote = false;
        QChar quote;
        while (i < size) {
            const QChar ch = chain.at(i);
            if (inQuote) {
                if (ch == QLatin1Char('\\'))
                    ++i;
                else if (ch == quote)
                    inQuote = false;
            } else if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
                inQuote = true;
                quote = ch;
            } else if (ch == QLatin1Char('|')) {
                break;
            }
            ++i;
        }
        arguments.append({start, chain.mid(start, i - start)});
    }
    return arguments;
}
} // namespace

FilterNode::FilterNode(const FilterExpression &chain, const QList<FilterExpression> &arguments, QObject *parent)
    : Node(parent)
    , m_chain(chain)
    , m_arguments(arguments)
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

QString FilterNode::argumentName(int index)
{
    return QStringLiteral("quillet_filter_tag_argument%1").arg(index);
}

void FilterNode::render(OutputStream *stream, Context *c) const
{
    // The body is finished output, escaped where it had to be, so the filters get it marked safe, and the
    // values of variables given as arguments escaped the way a variable tag would write them: what the chain
    // makes of them is finished output too, written as it comes unless a filter asked for escaping.
    const QString body = TagUtils::renderToString(m_body, stream, c);
    QVariant result;
    {
        Context::Scope scope(c);
        c->insert(bodyName(), QVariant::fromValue(SafeString(body, SafeString::Safe)));
        for (int i = 0; i < m_arguments.size(); ++i) {
            QVariant argument = m_arguments.at(i).resolve(c);
            if (c->autoEscape() && isSafeString(argument))
                argument = QVariant::fromValue(SafeString(stream->conditionalEscape(getSafeString(argument)),
                                                          SafeString::Safe));
            c->insert(argumentName(i), argument);
        }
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
    // Parsed as written first, so that errors quote the tag's own text.
    const QString chain = words.at(1);
    FilterExpression expression(FilterNode::bodyName() + QLatin1Char('|') + chain, p);
    // Arguments that name variables are resolved by the node, which binds them to names of its own.
    QList<FilterExpression> arguments;
    QString rewritten;
    qsizetype copied = 0;
    for (const ChainArgument &argument : chainArguments(chain)) {
        if (Variable(argument.text).isConstant())
            continue;
        rewritten += chain.mid(copied, argument.start - copied) + FilterNode::argumentName(int(arguments.size()));
        copied = argument.start + argument.text.size();
        arguments.append(FilterExpression(argument.text, p));
    }
    rewritten += chain.mid(copied);
    if (!arguments.isEmpty())
        expression = FilterExpression(FilterNode::bodyName() + QLatin1Char('|') + rewritten, p);
    auto node = std::make_unique<FilterNode>(expression, arguments, nullptr);
    node->setBody(p->parseBody(node.get(), QStringLiteral("endfilter")));
    return node.release();
}
