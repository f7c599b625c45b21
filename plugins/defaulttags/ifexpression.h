// IfConditions: the conditions of an if tag and its elifs, parsed once into a flat list, evaluated at every render.
#ifndef DEFAULTTAGS_IFEXPRESSION_H
#define DEFAULTTAGS_IFEXPRESSION_H

#include "tagutils.h"

#include <quillet/filterexpression.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <vector>

namespace Quillet
{
class Context;
class Parser;
}

// The conditions of one if tag and its elif branches, kept in one array of operands in the order written.
// Without parentheses a condition is always "or" over runs of "and" over terms, a term being one operand or a
// chain of comparisons, negated or not ("not not x" is x), so each term's shape is stored on its first operand:
// evaluation walks the array, with no recursion and no pointer per node however long a hostile condition is, and
// the conditions an if tests one after the other lie side by side in memory.
class IfConditions
{
public:
    enum Comparator : quint8 {
        Equal,
        NotEqual,
        Less,
        Greater,
        LessEqual,
        GreaterEqual,
        In,
        NotIn
    };

    // Parses a condition from @p words (the tag's content split, tag name removed) and appends it; returns the
    // number isTrue() knows it by. Operators from loosest: or, and, not, then the comparisons; no parentheses.
    // Throws TagSyntaxError naming @p tag and quoting @p content.
    quint32 append(const TagUtils::Words &words, Quillet::Parser *p, QStringView tag, const QString &content);

    bool isTrue(quint32 condition, Quillet::Context *c) const;

private:
    friend class IfConditionParser;

    struct Operand {
        Operand(QStringView text, Quillet::Parser *p)
            : expression(text, p)
        {
        }
        // What a literal without filters always resolves to, so that it is not resolved again at every
        // render; isConstant tells whether there is one.
        QVariant constant;
        Quillet::FilterExpression expression;
        // On the first operand of a term: the number of operands in the term, whether its truth is negated,
        // whether it is the last term of its "and" run and whether that run is the condition's last. On the
        // other operands: the comparator that joins the operand to the value on its left.
        quint32 termSize = 1;
        Comparator comparator = Equal;
        bool negated = false;
        bool endsRun = false;
        bool endsCondition = false;
        bool isConstant = false;

        QVariant value(Quillet::Context *c) const
        {
            return isConstant ? constant : expression.resolve(c);
        }
    };

    bool termIsTrue(const Operand *first, Quillet::Context *c) const;

    std::vector<Operand> m_operands;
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
