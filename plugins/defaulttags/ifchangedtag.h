// The ifchanged tag: inside a loop, renders its body only when the body (or its operands) changed.
#ifndef DEFAULTTAGS_IFCHANGEDTAG_H
#define DEFAULTTAGS_IFCHANGEDTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

#include <QtCore/QList>

class IfChangedNode : public Quillet::Node
{
    Q_OBJECT
public:
    explicit IfChangedNode(const QList<Quillet::FilterExpression> &watched, QObject *parent = nullptr);

    void setBodies(const Quillet::NodeList &changedBody, const Quillet::NodeList &unchangedBody);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

    // Called by the loop tags (for, range) when a run of @p loop starts, so that the ifchanged tags inside it tell
    // a new run from the next iteration of the same one.
    static void loopRunStarts(const Quillet::Node *loop, Quillet::Context *c);

private:
    // The innermost for or range around this node in its template, or null.
    const Quillet::Node *enclosingLoop() const;

    QList<Quillet::FilterExpression> m_watched;
    Quillet::NodeList m_changedBody;
    Quillet::NodeList m_unchangedBody;
};

// {% ifchanged [a b ...] %} ... [{% else %} ...] {% endifchanged %}
class IfChangedNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
