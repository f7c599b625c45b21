// The filter tag: passes its rendered body through a chain of filters.
#ifndef DEFAULTTAGS_FILTERTAG_H
#define DEFAULTTAGS_FILTERTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

class FilterNode : public Quillet::Node
{
    Q_OBJECT
public:
    explicit FilterNode(const Quillet::FilterExpression &chain, QObject *parent = nullptr);

    void setBody(const Quillet::NodeList &body);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

    // The name the body is bound to while the chain runs; the chain is parsed as "<name>|<filters>".
    static QString bodyName();

private:
    Quillet::FilterExpression m_chain;
    Quillet::NodeList m_body;
};

// {% filter f1[:arg]|f2 ... %} ... {% endfilter %}
class FilterNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
