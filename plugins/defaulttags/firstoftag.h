// The firstof tag: writes the first of its operands that is true.
#ifndef DEFAULTTAGS_FIRSTOFTAG_H
#define DEFAULTTAGS_FIRSTOFTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

#include <QtCore/QList>
#include <QtCore/QVarLengthArray>

class FirstOfNode : public Quillet::Node
{
    Q_OBJECT
public:
    FirstOfNode(const QList<Quillet::FilterExpression> &candidates, const QString &name, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    // Kept in the node itself for up to three operands: no separate array to reach per render.
    QVarLengthArray<Quillet::FilterExpression, 3> m_candidates;
    QString m_name;
};

// {% firstof a b "fallback" [as name] %}
class FirstOfNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
