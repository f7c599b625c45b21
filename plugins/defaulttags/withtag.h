// The with tag: binds names to values in a scope of their own for its body.
#ifndef DEFAULTTAGS_WITHTAG_H
#define DEFAULTTAGS_WITHTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

#include <QtCore/QList>
#include <QtCore/QVarLengthArray>

#include <utility>

class WithNode : public Quillet::Node
{
    Q_OBJECT
public:
    WithNode(const QList<std::pair<QString, Quillet::FilterExpression>> &bindings, QObject *parent = nullptr);

    void setBody(const Quillet::NodeList &body);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    // Kept in the node itself for a tag of one or two names: no separate array to reach per render.
    QVarLengthArray<std::pair<QString, Quillet::FilterExpression>, 2> m_bindings;
    Quillet::NodeList m_body;
};

// {% with expr as name %} ... {% endwith %} or {% with n1=expr n2=expr %} ... {% endwith %}
class WithNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
