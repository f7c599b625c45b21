// The range tag: loops over a range of integers.
#ifndef DEFAULTTAGS_RANGETAG_H
#define DEFAULTTAGS_RANGETAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

class RangeNode : public Quillet::Node
{
    Q_OBJECT
public:
    // An invalid @p start means 0 and an invalid @p step means 1.
    RangeNode(const Quillet::FilterExpression &start, const Quillet::FilterExpression &end,
              const Quillet::FilterExpression &step, const QString &name, QObject *parent = nullptr);

    void setBody(const Quillet::NodeList &body);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Quillet::FilterExpression m_start;
    Quillet::FilterExpression m_end;
    Quillet::FilterExpression m_step;
    QString m_name;
    Quillet::NodeList m_body;
};

// {% range [start] end [step] as name %} ... {% endrange %}
class RangeNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
