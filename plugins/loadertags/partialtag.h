// The partialdef and partial tags: named fragments of a template, rendered where they are used.
#ifndef LOADERTAGS_PARTIALTAG_H
#define LOADERTAGS_PARTIALTAG_H

#include <quillet/node.h>

// A named fragment. The engine finds it by these properties when a template is loaded as "name#fragment",
// without knowing this class.
class PartialDefNode : public Quillet::Node
{
    Q_OBJECT
    Q_PROPERTY(QString quilletPartialName READ name CONSTANT)
    Q_PROPERTY(QObjectList quilletPartialNodes READ nodes CONSTANT)
public:
    PartialDefNode(const QString &name, bool renderInPlace, QObject *parent = nullptr);

    QString name() const { return m_name; }
    QObjectList nodes() const;
    const Quillet::NodeList &body() const { return m_body; }
    void setBody(const Quillet::NodeList &body);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    QString m_name;
    bool m_renderInPlace;
    Quillet::NodeList m_body;
};

class PartialNode : public Quillet::Node
{
    Q_OBJECT
public:
    PartialNode(const PartialDefNode *definition, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    const PartialDefNode *m_definition;
};

// {% partialdef name %} … {% endpartialdef %}, or {% partialdef name inline %} to render it in place as well
class PartialDefNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

// {% partial name %}, after the partialdef of that name
class PartialNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
