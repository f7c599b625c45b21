// IfConditions: a recursive-descent parser over a tag's words into the flat operand list, and its evaluation.
#include "ifexpression.h"

#include "containers.h"
#include "numbers.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/metatype.h>
#include <quillet/parser.h>
#include <quillet/util.h>

#include <QtCore/QAssociativeIterable>

#include <algorithm>

using namespace Quillet;

namespace
{

struct OperatorWord {
    QLatin1String word;
    IfConditions::Comparator comparator;
};

// Comparison words; "not in" is two words and is recognised separately.
const OperatorWord comparisonWords[] = {
    {QLatin1String("=="), IfConditions::Equal},     {QLatin1String("!="), IfConditions::NotEqual},
    {QLatin1String("<"), IfConditions::Less},       {QLatin1String(">"), IfConditions::Greater},
    {QLatin1String("<="), IfConditions::LessEqual}, {QLatin1String(">="), IfConditions::GreaterEqual},
    {QLatin1String("in"), IfConditions::In},
};

bool isKeyword(QStringView word)
{
    if (word == QLatin1String("or") || word == QLatin1String("and") || word == QLatin1String("not"))
        return true;
    for (const OperatorWord &op : comparisonWords) {
        if (word == op.word)
            return true;
    }
    return false;
}

} // namespace

// Appends the operands of a condition to the list as it reads the words, checking the syntax on the way.
class IfConditionParser
{
public:
    IfConditionParser(std::vector<IfConditions::Operand> &operands, const TagUtils::Words &words, Parser *p,
                      QStringView tag, const QString &content)
        : m_operands(operands)
        , m_words(words)
        , m_parser(p)
        , m_tag(tag)
        , m_content(content)
    {
    }

    void parseAll()
    {
        if (m_words.isEmpty())
            throw TagUtils::formError(m_tag.toString(), m_tag.toString() + QStringLiteral(" expression"), m_content);
        parseOr();
        if (m_pos < m_words.size())
            throw TagUtils::argumentError(m_tag.toString(),
                                          QStringLiteral("has an unexpected '%1'").arg(m_words.at(m_pos)), m_content);
        m_operands[m_lastTerm].endsCondition = true;
    }

private:
    bool atWord(QLatin1String word) const { return m_pos < m_words.size() && m_words.at(m_pos) == word; }

    void parseOr()
    {
        parseAnd();
        while (atWord(QLatin1String("or"))) {
            ++m_pos;
            parseAnd();
        }
    }

    void parseAnd()
    {
        size_t last = parseNot();
        while (atWord(QLatin1String("and"))) {
            ++m_pos;
            last = parseNot();
        }
        m_operands[last].endsRun = true;
        m_lastTerm = last;
    }

    // "not not x" is x: only the parity of a run of nots matters. Returns where the term starts.
    size_t parseNot()
    {
        bool negate = false;
        while (atWord(QLatin1String("not"))) {
            ++m_pos;
            negate = !negate;
        }
        const size_t first = parseComparison();
        m_operands[first].negated = negate;
        return first;
    }

    // Comparisons chain to the left: "a < b == c" compares the truth of a < b with c. Returns where the term
    // starts.
    size_t parseComparison()
    {
        const size_t first = m_operands.size();
        parseOperand();
        for (;;) {
            int width = 0;
            IfConditions::Comparator comparator = IfConditions::Equal;
            if (atWord(QLatin1String("not")) && m_pos + 1 < m_words.size()
                && m_words.at(m_pos + 1) == QLatin1String("in")) {
                comparator = IfConditions::NotIn;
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
            parseOperand();
            m_operands.back().comparator = comparator;
        }
        m_operands[first].termSize = quint32(m_operands.size() - first);
        return first;
    }

    void parseOperand()
    {
        if (m_pos >= m_words.size()) {
            throw TagUtils::argumentError(m_tag.toString(),
                                          QStringLiteral("expression ends after '%1' where a value was expected")
                                              .arg(m_words.at(m_pos - 1)),
                                          m_content);
        }
        const QStringView word = m_words.at(m_pos);
        if (isKeyword(word))
            throw TagUtils::argumentError(m_tag.toString(), QStringLiteral("expected a value, not '%1'").arg(word),
                                          m_content);
        ++m_pos;
        IfConditions::Operand &operand = m_operands.emplace_back(word, m_parser);
        operand.constant = TagUtils::constantValue(operand.expression);
        operand.isConstant = operand.constant.isValid();
    }

    std::vector<IfConditions::Operand> &m_operands;
    const TagUtils::Words &m_words;
    Parser *m_parser;
    const QStringView m_tag;
    const QString &m_content;
    int m_pos = 0;
    size_t m_lastTerm = 0;
};

namespace
{

// An int or a double, read without QVariant's conversion machinery; false for anything else.
inline bool readIntOrDouble(const QVariant &value, int type, double *result)
{
    if (type == QMetaType::Int) {
        *result = *static_cast<const int *>(value.constData());
        return true;
    }
    if (type == QMetaType::Double) {
        *result = *static_cast<const double *>(value.constData());
        return true;
    }
    return false;
}

// The order of two values, or Unordered. Strings only order against strings; numbers against numbers; other
// values of one type where Qt knows an order (dates, times).
QPartialOrdering order(const QVariant &lhs, const QVariant &rhs)
{
    // Ints and doubles, the numbers templates mostly hold, ordered as QVariant::compare orders them: ints
    // exactly, anything with a double as doubles, NaN unordered.
    const int lhsType = lhs.typeId();
    const int rhsType = rhs.typeId();
    if (lhsType == QMetaType::Int && rhsType == QMetaType::Int) {
        const int a = *static_cast<const int *>(lhs.constData());
        const int b = *static_cast<const int *>(rhs.constData());
        return a < b ? QPartialOrdering::Less : a > b ? QPartialOrdering::Greater : QPartialOrdering::Equivalent;
    }
    double a = 0;
    double b = 0;
    if (readIntOrDouble(lhs, lhsType, &a) && readIntOrDouble(rhs, rhsType, &b)) {
        if (a < b)
            return QPartialOrdering::Less;
        if (a > b)
            return QPartialOrdering::Greater;
        return a == b ? QPartialOrdering::Equivalent : QPartialOrdering::Unordered;
    }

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

bool compare(IfConditions::Comparator comparator, const QVariant &lhs, const QVariant &rhs)
{
    switch (comparator) {
    case IfConditions::Equal:
        return equals(lhs, rhs);
    case IfConditions::NotEqual:
        return !equals(lhs, rhs);
    case IfConditions::Less:
        return IfComparison::less(lhs, rhs);
    case IfConditions::Greater:
        return IfComparison::less(rhs, lhs);
    case IfConditions::LessEqual:
        return IfComparison::lessOrEqual(lhs, rhs);
    case IfConditions::GreaterEqual:
        return IfComparison::lessOrEqual(rhs, lhs);
    case IfConditions::In:
        return IfComparison::contains(rhs, lhs);
    case IfConditions::NotIn:
        return !IfComparison::contains(rhs, lhs);
    }
    return false;
}

} // namespace

quint32 IfConditions::append(const TagUtils::Words &words, Parser *p, QStringView tag, const QString &content)
{
    // Operands are not moved once parsed (a copy of a filter expression allocates): room for one per word, the
    // most a condition can have, and for later conditions as the list grows.
    const size_t first = m_operands.size();
    const size_t needed = first + size_t(words.size());
    if (needed > m_operands.capacity())
        m_operands.reserve(std::max(needed, 2 * m_operands.capacity()));
    IfConditionParser(m_operands, words, p, tag, content).parseAll();
    // What a condition tests may be missing, and so may what its body reads under it.
    if (p) {
        for (size_t i = first; i < m_operands.size(); ++i)
            p->markTested(m_operands[i].expression, true);
    }
    return quint32(first);
}

bool IfConditions::termIsTrue(const Operand *first, Context *c) const
{
    bool result = false;
    if (first->termSize == 1) {
        // The expression's own truth test, which need not copy the value out.
        result = first->isConstant ? variantIsTrue(first->constant) : first->expression.isTrue(c);
    } else {
        QVariant lhs = first->value(c);
        QVariant resolved;
        for (quint32 i = 1; i < first->termSize; ++i) {
            const Operand &next = first[i];
            const QVariant &rhs = next.isConstant ? next.constant : (resolved = next.expression.resolve(c));
            result = compare(next.comparator, lhs, rhs);
            if (i + 1 < first->termSize)
                lhs = QVariant(result);
        }
    }
    return result != first->negated;
}

bool IfConditions::isTrue(quint32 condition, Context *c) const
{
    const Operand *term = m_operands.data() + condition;
    for (;;) {
        // One alternative of "or": its terms are evaluated until one fails; the rest of its run is skipped.
        bool holds = true;
        for (;;) {
            const Operand *current = term;
            term += current->termSize;
            if (holds)
                holds = termIsTrue(current, c);
            if (current->endsRun) {
                if (holds)
                    return true;
                if (current->endsCondition)
                    return false;
                break;
            }
        }
    }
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
    // A list is walked directly: what iterating it as a sequence gives, without an iterator object per element
    // (a list never converts to a mapping, so the order of the checks below does not matter for it).
    if (container.typeId() == QMetaType::QVariantList) {
        for (const QVariant &element : *static_cast<const QVariantList *>(container.constData())) {
            if (equals(item, element))
                return true;
        }
        return false;
    }
    if (Containers::isMapping(container)) {
        if (!isSafeString(item) && !Numbers::isNumberOrCharacter(item))
            return false;
        QAssociativeIterable mapping = container.value<QAssociativeIterable>();
        return mapping.containsKey(QVariant(TagUtils::plainText(item)));
    }
    QVariantList elements;
    if (sequenceItems(container, &elements)) {
        for (const QVariant &element : std::as_const(elements)) {
            if (equals(item, element))
                return true;
        }
    }
    return false;
}
