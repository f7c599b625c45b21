// The block tag: a named region that templates further down an inheritance chain may replace.
#ifndef LOADERTAGS_BLOCKTAG_H
#define LOADERTAGS_BLOCKTAG_H

#include <quillet/node.h>

#include <QtCore/QSharedPointer>
#include <QtCore/QVariant>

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

// One render of a block, as its "block" variable reaches it. It lives exactly as long as that render.
struct BlockFrame {
    BlockStack *stack;
    QString name;
    Quillet::OutputStream *stream;
    Quillet::Context *context;
};

// What a block body sees as "block": super renders the overridden version of the block, marked safe. Only a
// weak reference to the block's render: a copy that outlives it (a script can move one to an outer scope)
// gives invalid values.
class BlockVariable
{
    Q_GADGET
    Q_PROPERTY(QVariant super READ super)
    Q_PROPERTY(QVariant name READ name)
public:
    BlockVariable() = default;
    explicit BlockVariable(const QSharedPointer<BlockFrame> &frame)
        : m_frame(frame)
    {
    }

    QVariant super() const;
    QVariant name() const;

private:
    QWeakPointer<BlockFrame> m_frame;
};

// {% block name %} ... {% endblock [name] %}
class BlockNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

Q_DECLARE_METATYPE(BlockVariable)

#endif
