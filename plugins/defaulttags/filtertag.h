// The filter tag: passes its rendered body through a chain of filters.
#ifndef DEFAULTTAGS_FILTERTAG_H
#define DEFAULTTAGS_FILTERTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

#include <QtCore/QList>

class FilterNode : public Quillet::Node
{
    Q_OBJECT
public:
    // @p chain is parsed as "<bodyName()>|<filters>" with each argument that names a variable replaced by
    // argumentName(i), i indexing @p arguments.
    FilterNode(const Quillet::FilterExpression &chain, const QList<Quillet::FilterExpression> &arguments,
               QObject *parent = nullptr);

    void setBody(const Quillet::NodeList &body);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

    // The name the body is bound to while the chain runs; the chain is parsed as "<name>|<filters>".
    static QString bodyName();
    static QString argumentName(int index);

private:
    Quillet::FilterExpression m_chain;
    QList<Quillet::FilterExpression> m_arguments;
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
