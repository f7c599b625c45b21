// IfExpression: the condition of an if or elif tag, parsed once into a tree and evaluated at every render.
#ifndef DEFAULTTAGS_IFEXPRESSION_H
#define DEFAULTTAGS_IFEXPRESSION_H

#include <quillet/filterexpression.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

namespace Quillet
{
class Context;
class Parser;
}

class IfExpression
{
public:
    enum Kind {
        Operand,
        Or,
        And,
        Not,
        Equal,
        NotEqual,
        Less,
        Greater,
        LessEqual,
        GreaterEqual,
        In,
        NotIn
    };

    // Parses @p words (the tag's content split, tag name removed). Operators from loosest: or, and, not,
    // then the comparisons; no parentheses. Throws TagSyntaxError naming @p tag and quoting @p content.
    static std::unique_ptr<IfExpression> parse(const QStringList &words, Quillet::Parser *p, const QString &tag,
                                               const QString &content);

    bool isTrue(Quillet::Context *c) const;

    // The operand's value, or the truth of an operator as a bool.
    QVariant value(Quillet::Context *c) const;

    Kind kind() const { return m_kind; }

    IfExpression(Kind kind, std::unique_ptr<IfExpression> lhs, std::unique_ptr<IfExpression> rhs);
    explicit IfExpression(const Quillet::FilterExpression &operand);

private:
    Kind m_kind;
    Quillet::FilterExpression m_operand;
    std::unique_ptr<IfExpression> m_lhs;
    std::unique_ptr<IfExpression> m_rhs;
};

// The comparison rules of the if tag: numbers numerically, strings by text, anything else only where Qt
// orders the two values; values that cannot be ordered compare false.
namespace IfComparison
{
bool less(const QVariant &lhs, const QVariant &rhs);
bool lessOrEqual(const QVariant &lhs, const QVariant &rhs);
// Whether @p container (a list, a string or a mapping) holds @p item.
bool contains(const QVariant &container, const QVariant &item);
}

#endif
