// The cycle tag: yields its values in turn, one per render, keeping its position in the render context; and the
// resetcycle tag, which sends a cycle back to its first value.
#ifndef DEFAULTTAGS_CYCLETAG_H
#define DEFAULTTAGS_CYCLETAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

#include <QtCore/QList>

class CycleNode : public Quillet::Node
{
    Q_OBJECT
public:
    // A cycle of its own values, optionally stored under @p name; silent ones only store.
    CycleNode(const QList<Quillet::FilterExpression> &values, const QString &name, bool silent,
              QObject *parent = nullptr);
    // A reference to a named cycle: advances the same position and writes the same values.
    explicit CycleNode(const CycleNode *named, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

    // Makes the next render of this cycle (and of every reference to it) write the first value.
    void reset(Quillet::Context *c) const;

private:
    const CycleNode *m_stateOwner;
    QList<Quillet::FilterExpression> m_values;
    // The values of literal operands, resolved once; invalid where the operand is resolved at each render.
    QList<QVariant> m_constants;
    QString m_name;
    bool m_silent;
};

// {% cycle v1 v2 ... [as name [silent]] %} or {% cycle name %}
class CycleNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

class ResetCycleNode : public Quillet::Node
{
    Q_OBJECT
public:
    explicit ResetCycleNode(const CycleNode *cycle, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    const CycleNode *m_cycle;
};

// {% resetcycle [name] %}
class ResetCycleNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
