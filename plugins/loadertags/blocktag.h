// The block tag: a named region that templates further down an inheritance chain may replace.
#ifndef LOADERTAGS_BLOCKTAG_H
#define LOADERTAGS_BLOCKTAG_H

#include <quillet/node.h>

class BlockStack;

class BlockNode : public Quillet::Node
{
    Q_OBJECT
public:
    explicit BlockNode(const QString &name, QObject *parent = nullptr);

    void setBody(const Quillet::NodeList &body);
    QString name() const { return m_name; }

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

    // Renders the version of this block that ranks highest in @p stack (this one when the stack has none),
    // with block.super reaching the next version down.
    void renderFrom(BlockStack *stack, Quillet::OutputStream *stream, Quillet::Context *c) const;

private:
    QString m_name;
    Quillet::NodeList m_body;
};

// What a block body sees as "block": super renders the overridden version of the block, marked safe.
class BlockVariable : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant super READ super)
    Q_PROPERTY(QString name READ name)
public:
    BlockVariable(BlockStack *stack, const QString &name, Quillet::OutputStream *stream, Quillet::Context *c);

    QVariant super() const;
    QString name() const { return m_name; }

private:
    BlockStack *m_stack;
    QString m_name;
    Quillet::OutputStream *m_stream;
    Quillet::Context *m_context;
};

// {% block name %} ... {% endblock [name] %}
class BlockNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
