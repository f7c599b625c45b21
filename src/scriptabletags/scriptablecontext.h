// ScriptableContext: the render context as a script's render function sees it.
#ifndef QUILLET_SCRIPTABLECONTEXT_H
#define QUILLET_SCRIPTABLECONTEXT_H

#include "quillet_global_p.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace Quillet
{
class Context;
}

/// Gives scripts the named values and scopes of a Context, and renders
/// nodes against it. Does not own the context.
class QUILLET_AUTOTEST_EXPORT ScriptableContext : public QObject
{
    Q_OBJECT
public:
    explicit ScriptableContext(Quillet::Context *c, QObject *parent = nullptr);

    Quillet::Context *context() const;

public Q_SLOTS:
    QVariant lookup(const QString &name);
    void insert(const QString &name, const QVariant &variant);
    void push();
    void pop();

    /// Renders the nodes in @p list, in order, skipping other objects.
    QString render(const QList<QObject *> &list) const;

private:
    Quillet::Context *m_context;
};

#endif
