// The for tag: iterates a list (or the items of a mapping) with unpacking, reversal, an empty branch and forloop.
#ifndef DEFAULTTAGS_FORTAG_H
#define DEFAULTTAGS_FORTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

#include <QtCore/QStringList>

class ForNode : public Quillet::Node
{
    Q_OBJECT
public:
    ForNode(const QStringList &loopVars, const Quillet::FilterExpression &sequence, bool reversed,
            QObject *parent = nullptr);

    void setBodies(const Quillet::NodeList &loopBody, const Quillet::NodeList &emptyBody);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

    // What the loop iterates for @p value: a list as it is, a mapping as sorted [key, value] pairs, a string as
    // itself alone, anything Qt converts to a list converted, everything else nothing.
    static QVariantList iterationList(const QVariant &value);

private:
    void renderLoop(const QVariantList &items, Quillet::OutputStream *stream, Quillet::Context *c) const;

    QStringList m_loopVars;
    // The first name, in the node itself: the one a loop without unpacking binds at every iteration.
    QString m_loopVar;
    Quillet::FilterExpression m_sequence;
    bool m_reversed;
    Quillet::NodeList m_loopBody;
    Quillet::NodeList m_emptyBody;
};

// {% for a[, b] in expr [reversed] %} ... [{% empty %} ...] {% endfor %}
class ForNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
