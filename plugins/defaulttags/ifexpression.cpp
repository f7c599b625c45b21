// IfExpression: a recursive-descent parser over the tag's words and the evaluation of the resulting tree.
#include "ifexpression.h"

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
    IfExpression::Kind kind;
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

    std::unique_ptr<IfExpression> parseOr()
    {
        std::unique_ptr<IfExpression> lhs = parseAnd();
        while (atWord(QLatin1String("or"))) {
            ++m_pos;
            lhs = std::make_unique<IfExpression>(IfExpression::Or, std::move(lhs), parseAnd());
        }
        return lhs;
    }

    std::unique_ptr<IfExpression> parseAnd()
    {
        std::unique_ptr<IfExpression> lhs = parseNot();
        while (atWord(QLatin1String("and"))) {
            ++m_pos;
            lhs = std::make_unique<IfExpression>(IfExpression::And, std::move(lhs), parseNot());
        }
        return lhs;
    }

    std::unique_ptr<IfExpression> parseNot()
    {
        if (atWord(QLatin1String("not"))) {
            ++m_pos;
            return std::make_unique<IfExpression>(IfExpression::Not, parseNot(), nullptr);
        }
        return parseComparison();
    }

    // Comparisons associate to the left: "a < b == c" compares the truth of a < b with c.
    std::unique_ptr<IfExpression> parseComparison()
    {
        std::unique_ptr<IfExpression> lhs = parseOperand();
        for (;;) {
            IfExpression::Kind kind = IfExpression::Operand;
            int width = 1;
            if (atWord(QLatin1String("not")) && m_pos + 1 < m_words.size()
                && m_words.at(m_pos + 1) == QLatin1String("in")) {
                kind = IfExpression::NotIn;
                width = 2;
            } else if (m_pos < m_words.size()) {
                for (const OperatorWord &op : comparisonWords) {
                    if (m_words.at(m_pos) == op.word) {
                        kind = op.kind;
                        break;
                    }
                }
            }
            if (kind == IfExpression::Operand)
                return lhs;
            m_pos += width;
            lhs = std::make_unique<IfExpression>(kind, std::move(lhs), parseOperand());
        }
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

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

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
    if (isNumber(lhs) != isNumber(rhs))
        return QPartialOrdering::Unordered;
    if (!isNumber(lhs) && lhs.metaType() != rhs.metaType())
        return QPartialOrdering::Unordered;
    if (!lhs.isValid() || !rhs.isValid())
        return QPartialOrdering::Unordered;
    return QVariant::compare(lhs, rhs);
}

} // namespace

IfExpression::IfExpression(Kind kind, std::unique_ptr<IfExpression> lhs, std::unique_ptr<IfExpression> rhs)
    : m_kind(kind)
    , m_lhs(std::move(lhs))
    , m_rhs(std::move(rhs))
{
}

IfExpression::IfExpression(const FilterExpression &operand)
    : m_kind(Operand)
    , m_operand(operand)
{
}

std::unique_ptr<IfExpression> IfExpression::parse(const QStringList &words, Parser *p, const QString &tag,
                                                  const QString &content)
{
    return ExpressionParser(words, p, tag, content).parseAll();
}

bool IfExpression::isTrue(Context *c) const
{
    switch (m_kind) {
    case Operand:
        return variantIsTrue(m_operand.resolve(c));
    case Or:
        return m_lhs->isTrue(c) || m_rhs->isTrue(c);
    case And:
        return m_lhs->isTrue(c) && m_rhs->isTrue(c);
    case Not:
        return !m_lhs->isTrue(c);
    case Equal:
        return equals(m_lhs->value(c), m_rhs->value(c));
    case NotEqual:
        return !equals(m_lhs->value(c), m_rhs->value(c));
    case Less:
        return IfComparison::less(m_lhs->value(c), m_rhs->value(c));
    case Greater:
        return IfComparison::less(m_rhs->value(c), m_lhs->value(c));
    case LessEqual:
        return IfComparison::lessOrEqual(m_lhs->value(c), m_rhs->value(c));
    case GreaterEqual:
        return IfComparison::lessOrEqual(m_rhs->value(c), m_lhs->value(c));
    case In:
        return IfComparison::contains(m_rhs->value(c), m_lhs->value(c));
    case NotIn:
        return !IfComparison::contains(m_rhs->value(c), m_lhs->value(c));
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
        if (!isSafeString(item) && !isNumber(item))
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
