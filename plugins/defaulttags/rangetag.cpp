// The range tag: parsing and the capped loop; a range not made of integers, or with step 0, renders nothing.
#include "rangetag.h"

#include "ifchangedtag.h"
#include "numbers.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/exception.h>
#include <quillet/parser.h>
#include <quillet/renderlimits.h>

#include <climits>

#include <memory>

using namespace Quillet;

namespace
{
// A range is numbers the template itself asks for; above this many it is a mistake or an attack (a bound from
// user input), and the loop would take seconds and the output hundreds of megabytes.
constexpr quint64 maximumIterations = 1000000;
} // namespace

RangeNode::RangeNode(const FilterExpression &start, const FilterExpression &end, const FilterExpression &step,
                     const QString &name, QObject *parent)
    : Node(parent)
    , m_start(start)
    , m_end(end)
    , m_step(step)
    , m_name(name)
{
}

void RangeNode::setBody(const NodeList &body)
{
    m_body = body;
}

void RangeNode::render(OutputStream *stream, Context *c) const
{
    qint64 start = 0;
    qint64 end = 0;
    qint64 step = 1;
    if ((m_start.isValid() && !Numbers::toInteger(m_start.resolve(c), &start))
        || !Numbers::toInteger(m_end.resolve(c), &end)
        || (m_step.isValid() && !Numbers::toInteger(m_step.resolve(c), &step)) || step == 0) {
        return;
    }
    Context::Scope scope(c);
    // Counting the iterations first keeps the loop free of overflow near the ends of the 64-bit range.
    const quint64 distance = step > 0 ? (end > start ? quint64(end) - quint64(start) : 0)
                                      : (start > end ? quint64(start) - quint64(end) : 0);
    const quint64 stride = step > 0 ? quint64(step) : quint64(0) - quint64(step);
    const quint64 count = distance == 0 ? 0 : (distance - 1) / stride + 1;
    if (count > maximumIterations) {
        throw Exception(TagSyntaxError, QStringLiteral("'range' tag would loop %1 times, more than the limit of %2")
                                            .arg(QString::number(count), QString::number(maximumIterations)));
    }
    IfChangedNode::loopRunStarts(this, c);
    qint64 value = start;
    for (quint64 i = 0; i < count; ++i) {
        RenderLimits::countLoopIterations();
        c->insert(m_name, value >= INT_MIN && value <= INT_MAX ? QVariant(int(value)) : QVariant(value));
        m_body.render(stream, c);
        if (i + 1 < count)
            value += step;
    }
}

Node *RangeNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList words = smartSplit(tagContent);
    const int args = words.size() - 3;
    if (args < 1 || args > 3 || words.at(words.size() - 2) != QLatin1String("as")
        || !TagUtils::isVariableName(words.last())) {
        throw TagUtils::formError(QStringLiteral("range"), QStringLiteral("range [start] end [step] as name"),
                                  tagContent);
    }
    const QList<FilterExpression> bounds = getFilterExpressionList(words.mid(1, args), p);
    FilterExpression start;
    FilterExpression end = bounds.at(0);
    FilterExpression step;
    if (args >= 2) {
        start = bounds.at(0);
        end = bounds.at(1);
    }
    if (args == 3) {
        step = bounds.at(2);
        const Variable stepVariable = step.variable();
        if (step.filters().isEmpty() && stepVariable.isConstant() && stepVariable.literal() == QVariant(0))
            throw TagUtils::argumentError(QStringLiteral("range"), QStringLiteral("step must not be 0"), tagContent);
    }
    auto node = std::make_unique<RangeNode>(start, end, step, words.last(), nullptr);
    const Parser::Scope scope(p);
    p->bindName(words.last());
    node->setBody(p->parseBody(node.get(), QStringLiteral("endrange")));
    return node.release();
}
