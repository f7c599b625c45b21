// The autoescape tag: switches the context's auto-escaping for its body.
#ifndef DEFAULTTAGS_AUTOESCAPETAG_H
#define DEFAULTTAGS_AUTOESCAPETAG_H

#include <quillet/node.h>

// Pairs one on or off setting with the nodes rendered under it. The factory constructs the node,
// hands over the parsed body through setBody, and render then applies the setting to the context
// for that body only.
class AutoescapeNode : public Quillet::Node
{
    Q_OBJECT
public:
    explicit AutoescapeNode(bool autoescape, QObject *parent = nullptr);

    void setBody(const Quillet::NodeList &body);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    bool m_autoescape;
    Quillet::NodeList m_body;
};

// {% autoescape on|off %} ... {% endautoescape %}
class AutoescapeNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
