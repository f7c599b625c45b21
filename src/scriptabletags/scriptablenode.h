// ScriptableNode and ScriptableNodeFactory: template nodes and tag factories backed by script functions.
#ifndef QUILLET_SCRIPTABLENODE_H
#define QUILLET_SCRIPTABLENODE_H

#include "quillet_global_p.h"

#include <quillet/node.h>

#include <QtCore/QPointer>
#include <QtQml/QJSValue>

class QJSEngine;

/// The node of a script tag: renders by calling the "render" function of
/// its script object. A template may outlive the script engine (it may
/// outlive its Engine); the node then renders nothing.
class QUILLET_AUTOTEST_EXPORT ScriptableNode : public Quillet::Node
{
    Q_OBJECT
public:
    explicit ScriptableNode(QObject *parent = nullptr);

    void setScriptEngine(QJSEngine *engine);
    void setScriptObject(const QJSValue &object, const QJSValue &renderFunction);
    /// The library and tag the node came from, for errors.
    void setOrigin(const QString &library, const QString &tagName);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

public Q_SLOTS:
    /// Gives the script object a property @p name holding the nodes.
    void setNodeList(const QString &name, const QList<QObject *> &);

private:
    QPointer<QJSEngine> m_scriptEngine;
    QJSValue m_scriptObject;
    QJSValue m_renderFunction;
    QString m_library;
    QString m_tagName;
};

/// The factory of one script tag: calls the script's factory function,
/// which returns a node made by Node(...).
class QUILLET_AUTOTEST_EXPORT ScriptableNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    explicit ScriptableNodeFactory(QObject *parent = nullptr);

    void setScriptEngine(QJSEngine *engine);
    void setFactory(const QJSValue &factoryMethod);
    /// The name of the script library the tag belongs to, for errors.
    void setLibraryName(const QString &library);

    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;

    /// Stores @p engine on the script engine for the script global Template.
    void setEngine(Quillet::Engine *engine) override;

private:
    QPointer<QJSEngine> m_scriptEngine;
    QJSValue m_factoryMethod;
    QString m_library;
};

#endif
