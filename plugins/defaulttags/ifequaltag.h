// The ifequal and ifnotequal tags: a body chosen by the equality of two operands.
#ifndef DEFAULTTAGS_IFEQUALTAG_H
#define DEFAULTTAGS_IFEQUALTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

class IfEqualNode : public Quillet::Node
{
    Q_OBJECT
public:
    IfEqualNode(const Quillet::FilterExpression &lhs, const Quillet::FilterExpression &rhs, bool negate,
                QObject *parent = nullptr);

    void setBodies(const Quillet::NodeList &trueBody, const Quillet::NodeList &falseBody);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Quillet::FilterExpression m_lhs;
    Quillet::FilterExpression m_rhs;
    bool m_negate;
    Quillet::NodeList m_trueBody;
    Quillet::NodeList m_falseBody;
};

// {% ifequal a b %} ... [{% else %} ...] {% endifequal %}, and the same for ifnotequal
class IfEqualNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    explicit IfEqualNodeFactory(bool negate, QObject *parent = nullptr);
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;

private:
    bool m_negate;
};

#endif
