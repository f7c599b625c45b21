// The firstof tag: parsing and rendering.
#include "firstoftag.h"

#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>
#include <quillet/util.h>

using namespace Quillet;

// Finds the first true operand at render time and either writes it or stores it under a name. The
// factory's getNode splits the tag into operands and an optional name, and the node resolves those
// operands in order on each render.
FirstOfNode::FirstOfNode(const QList<FilterExpression> &candidates, const QString &name, QObject *parent)
    : Node(parent)
    , m_candidates(candidates.cbegin(), candidates.cend())
    , m_name(name)
{
}

void FirstOfNode::render(OutputStream *stream, Context *c) const
{
    for (const FilterExpression &candidate : m_candidates) {
        const QVariant value = candidate.resolve(c);
        if (!variantIsTrue(value))
            continue;
        if (m_name.isEmpty())
            streamValueInContext(stream, value, c);
        else
            c->insert(m_name, value);
        // Operands after the first true one are not resolved. When none is true, nothing is
        // written and the name is left unset.
        return;
    }
}

Node *FirstOfNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    QStringList words = smartSplit(tagContent);
    words.removeFirst();
    QString name;
    // Three words are the minimum so that an operand remains: "a as x" gives operand a and name x,
    // while "as x" is read as two operands.
    if (words.size() >= 3 && words.at(words.size() - 2) == QLatin1String("as")) {
        name = words.last();
        words.resize(words.size() - 2);
    }
    if (words.isEmpty() || (!name.isEmpty() && !TagUtils::isVariableName(name)))
        throw TagUtils::formError(QStringLiteral("firstof"), QStringLiteral("firstof a [b ...] [as name]"), tagContent);
    const QList<FilterExpression> candidates = getFilterExpressionList(words, p);
    for (const FilterExpression &candidate : candidates)
        p->markTested(candidate);
    // The name holds whichever candidate is true: no one path of the data.
    if (!name.isEmpty())
        p->bindName(name);
    return new FirstOfNode(candidates, name, p);
}
