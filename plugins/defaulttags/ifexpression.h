// IfExpression: the condition of an if or elif tag, parsed once into a tree and evaluated at every render.
#ifndef DEFAULTTAGS_IFEXPRESSION_H
#define DEFAULTTAGS_IFEXPRESSION_H

#include <quillet/filterexpression.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

namespace Quillet
{
class Context;
class Parser;
}

// The tree has a fixed depth whatever the input: or and and hold all their operands in one node, a run of
// nots folds into at most one, and a chain of comparisons is one node evaluated left to right. Hostile
// conditions of any length therefore neither recurse deeply when parsed nor when rendered.
class IfExpression
{
public:
    enum Kind {
        Operand,
        Or,
        And,
        Not,
        Comparison
    };

    enum Comparator {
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

    // The operand's value, or the truth of anything else as a bool.
    QVariant value(Quillet::Context *c) const;

    explicit IfExpression(const Quillet::FilterExpression &operand);
    IfExpression(Kind kind, std::vector<std::unique_ptr<IfExpression>> children,
                 std::vector<Comparator> comparators = {});

private:
    Kind m_kind;
    Quillet::FilterExpression m_operand;
    // Or and And: every operand; Not: the one negated; Comparison: the operands, with m_comparators between.
    std::vector<std::unique_ptr<IfExpression>> m_children;
    std::vector<Comparator> m_comparators;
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
