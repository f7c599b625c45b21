// The repeat tag: {% repeat count [as name] %} … {% endrepeat %} renders its body count times.
#ifndef REPEATTAG_H
#define REPEATTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

// Compiled once per template, rendered any number of times: the node keeps
// only what parsing gave it, never state of one render.
class RepeatNode : public Quillet::Node
{
    Q_OBJECT
public:
    // A template must not be able to make one tag write without bound.
    static constexpr int maximumCount = 1000;

    RepeatNode(const Quillet::FilterExpression &count, const QString &name, QObject *parent);

    void setBody(const Quillet::NodeList &body);
    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Quillet::FilterExpression m_count;
    QString m_name;
    Quillet::NodeList m_body;
};

// {% repeat count [as name] %} … {% endrepeat %}
class RepeatNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
