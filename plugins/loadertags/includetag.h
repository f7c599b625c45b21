// The include tag: renders another template in place, with the current context.
#ifndef LOADERTAGS_INCLUDETAG_H
#define LOADERTAGS_INCLUDETAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

class IncludeNode : public Quillet::Node
{
    Q_OBJECT
public:
    IncludeNode(const Quillet::FilterExpression &name, const QString &expressionText, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Quillet::FilterExpression m_name;
    QString m_expressionText;
};

// {% include "name" %} or {% include expr %}
class IncludeNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
