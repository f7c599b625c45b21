// IfExpression: a recursive-descent parser over the tag's words and the evaluation of the resulting tree.
#include "ifexpression.h"

#include "numbers.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/metatype.h>
#include <quillet/parser.h>
#include <quillet/util.h>

#include <QtCore/QAssociativeIterable>
#include <QtCore/QSequentialIterable>

using namespace Quillet;

namespace
{

struct OperatorWord {
    QLatin1String word;
    IfExpression::Comparator comparator;
};

// Comparison words; "not in" is two words and is recognised separately.
const OperatorWord comparisonWords[] = {
    {QLatin1String("=="), IfExpression::Equal},      {QLatin1String("!="), IfExpression::NotEqual},
    {QLatin1String("<"), IfExpression::Less},        {QLatin1String(">"), IfExpression::Greater},
    {QLatin1String("<="), IfExpression::LessEqual},  {QLatin1String(">="), IfExpression::GreaterEqual},
    {QLatin1String("in"), IfExpression::In},
};

bool isKeyword(const QString &word)
{
    if (word == QLatin1String("or") || word == QLatin1String("and") || word == QLatin1String("not"))
        return true;
    for (const OperatorWord &op : comparisonWords) {
        if (word == op.word)
            return true;
    }
    return false;
}

class ExpressionParser
{
public:
    ExpressionParser(const QStringList &words, Parser *p, const QString &tag, const QString &content)
        : m_words(words)
        , m_parser(p)
        , m_tag(tag)
        , m_content(content)
    {
    }

    std::unique_ptr<IfExpression> parseAll()
    {
        if (m_words.isEmpty())
            throw TagUtils::formError(m_tag, m_tag + QStringLiteral(" expression"), m_content);
        std::unique_ptr<IfExpression> result = parseOr();
        if (m_pos < m_words.size())
            throw TagUtils::argumentError(m_tag, QStringLiteral("has an unexpected '%1'").arg(m_words.at(m_pos)),
                                          m_content);
        return result;
    }

private:
    bool atWord(QLatin1String word) const { return m_pos < m_words.size() && m_words.at(m_pos) == word; }

    using Children = std::vector<std::unique_ptr<IfExpression>>;

    // A node for @p children, or the only child itself.
    static std::unique_ptr<IfExpression> combine(IfExpression::Kind kind, Children children)
    {
        if (children.size() == 1)
            return std::move(children.front());
        return std::make_unique<IfExpression>(kind, std::move(children));
    }

    std::unique_ptr<IfExpression> parseOr()
    {
        Children operands;
        operands.push_back(parseAnd());
        while (atWord(QLatin1String("or"))) {
            ++m_pos;
            operands.push_back(parseAnd());
        }
        return combine(IfExpression::Or, std::move(operands));
    }

    std::unique_ptr<IfExpression> parseAnd()
    {
        Children operands;
        operands.push_back(parseNot());
        while (atWord(QLatin1String("and"))) {
            ++m_pos;
            operands.push_back(parseNot());
        }
        return combine(IfExpression::And, std::move(operands));
    }

    // "not not x" is x: only the parity of a run of nots matters.
    std::unique_ptr<IfExpression> parseNot()
    {
        bool negate = false;
        while (atWord(QLatin1String("not"))) {
            ++m_pos;
            negate = !negate;
        }
        std::unique_ptr<IfExpression> operand = parseComparison();
        if (!negate)
            return operand;
        Children child;
        child.push_back(std::move(operand));
        return std::make_unique<IfExpression>(IfExpression::Not, std::move(child));
    }

    // Comparisons chain to the left: "a < b == c" compares the truth of a < b with c.
    std::unique_ptr<IfExpression> parseComparison()
    {
        Children operands;
        std::vector<IfExpression::Comparator> comparators;
        operands.push_back(parseOperand());
        for (;;) {
            int width = 0;
            IfExpression::Comparator comparator = IfExpression::Equal;
            if (atWord(QLatin1String("not")) && m_pos + 1 < m_words.size()
                && m_words.at(m_pos + 1) == QLatin1String("in")) {
                comparator = IfExpression::NotIn;
                width = 2;
            } else if (m_pos < m_words.size()) {
                for (const OperatorWord &op : comparisonWords) {
                    if (m_words.at(m_pos) == op.word) {
                        comparator = op.comparator;
                        width = 1;
                        break;
                    }
                }
            }
            if (width == 0)
                break;
            m_pos += width;
            comparators.push_back(comparator);
            operands.push_back(parseOperand());
        }
        if (operands.size() == 1)
            return std::move(operands.front());
        return std::make_unique<IfExpression>(IfExpression::Comparison, std::move(operands), std::move(comparators));
    }

    std::unique_ptr<IfExpression> parseOperand()
    {
        if (m_pos >= m_words.size()) {
            throw TagUtils::argumentError(m_tag,
                                          QStringLiteral("expression ends after '%1' where a value was expected")
                                              .arg(m_words.at(m_pos - 1)),
                                          m_content);
        }
        const QString &word = m_words.at(m_pos);
        if (isKeyword(word))
            throw TagUtils::argumentError(m_tag, QStringLiteral("expected a value, not '%1'").arg(word), m_content);
        ++m_pos;
        return std::make_unique<IfExpression>(FilterExpression(word, m_parser));
    }

    const QStringList &m_words;
    Parser *m_parser;
    const QString &m_tag;
    const QString &m_content;
    int m_pos = 0;
};

// The order of two values, or Unordered. Strings only order against strings; numbers against numbers; other
// values of one type where Qt knows an order (dates, times).
QPartialOrdering order(const QVariant &lhs, const QVariant &rhs)
{
    const bool lhsText = isSafeString(lhs);
    const bool rhsText = isSafeString(rhs);
    if (lhsText || rhsText) {
        if (!(lhsText && rhsText))
            return QPartialOrdering::Unordered;
        const int r = QString::compare(TagUtils::plainText(lhs), TagUtils::plainText(rhs));
        return r < 0 ? QPartialOrdering::Less : r > 0 ? QPartialOrdering::Greater : QPartialOrdering::Equivalent;
    }
    if (Numbers::isNumberOrCharacter(lhs) != Numbers::isNumberOrCharacter(rhs))
        return QPartialOrdering::Unordered;
    if (!Numbers::isNumberOrCharacter(lhs) && lhs.metaType() != rhs.metaType())
        return QPartialOrdering::Unordered;
    if (!lhs.isValid() || !rhs.isValid())
        return QPartialOrdering::Unordered;
    return QVariant::compare(lhs, rhs);
}

} // namespace

IfExpression::IfExpression(const FilterExpression &operand)
    : m_kind(Operand)
    , m_operand(operand)
{
}

IfExpression::IfExpression(Kind kind, std::vector<std::unique_ptr<IfExpression>> children,
                           std::vector<Comparator> comparators)
    : m_kind(kind)
    , m_children(std::move(children))
    , m_comparators(std::move(comparators))
{
}

std::unique_ptr<IfExpression> IfExpression::parse(const QStringList &words, Parser *p, const QString &tag,
                                                  const QString &content)
{
    return ExpressionParser(words, p, tag, content).parseAll();
}

namespace
{
bool compare(IfExpression::Comparator comparator, const QVariant &lhs, const QVariant &rhs)
{
    switch (comparator) {
    case IfExpression::Equal:
        return equals(lhs, rhs);
    case IfExpression::NotEqual:
        return !equals(lhs, rhs);
    case IfExpression::Less:
        return IfComparison::less(lhs, rhs);
    case IfExpression::Greater:
        return IfComparison::less(rhs, lhs);
    case IfExpression::LessEqual:
        return IfComparison::lessOrEqual(lhs, rhs);
    case IfExpression::GreaterEqual:
        return IfComparison::lessOrEqual(rhs, lhs);
    case IfExpression::In:
        return IfComparison::contains(rhs, lhs);
    case IfExpression::NotIn:
        return !IfComparison::contains(rhs, lhs);
    }
    return false;
}
} // namespace

bool IfExpression::isTrue(Context *c) const
{
    switch (m_kind) {
    case Operand:
        return variantIsTrue(m_operand.resolve(c));
    case Or:
        for (const auto &child : m_children) {
            if (child->isTrue(c))
                return true;
        }
        return false;
    case And:
        for (const auto &child : m_children) {
            if (!child->isTrue(c))
                return false;
        }
        return true;
    case Not:
        return !m_children.front()->isTrue(c);
    case Comparison: {
        QVariant lhs = m_children.front()->value(c);
        bool result = false;
        for (size_t i = 0; i < m_comparators.size(); ++i) {
            result = compare(m_comparators[i], lhs, m_children[i + 1]->value(c));
            lhs = QVariant(result);
        }
        return result;
    }
    }
    return false;
}

QVariant IfExpression::value(Context *c) const
{
    if (m_kind == Operand)
        return m_operand.resolve(c);
    return QVariant(isTrue(c));
}

bool IfComparison::less(const QVariant &lhs, const QVariant &rhs)
{
    return order(lhs, rhs) == QPartialOrdering::Less;
}

bool IfComparison::lessOrEqual(const QVariant &lhs, const QVariant &rhs)
{
    const QPartialOrdering o = order(lhs, rhs);
    return o == QPartialOrdering::Less || o == QPartialOrdering::Equivalent;
}

bool IfComparison::contains(const QVariant &container, const QVariant &item)
{
    if (!container.isValid() || !item.isValid())
        return false;
    if (isSafeString(container))
        return isSafeString(item) && TagUtils::plainText(container).contains(TagUtils::plainText(item));
    if (container.canConvert<QVariantHash>()) {
        if (!isSafeString(item) && !Numbers::isNumberOrCharacter(item))
            return false;
        QAssociativeIterable mapping = container.value<QAssociativeIterable>();
        return mapping.containsKey(QVariant(TagUtils::plainText(item)));
    }
    if (container.canConvert<QVariantList>()) {
        const QSequentialIterable sequence = container.value<QSequentialIterable>();
        for (const QVariant &element : sequence) {
            if (equals(item, element))
                return true;
        }
    }
    return false;
}
