// The spaceless tag: removes white space between tags, and at both ends, of its rendered body.
#ifndef DEFAULTTAGS_SPACELESSTAG_H
#define DEFAULTTAGS_SPACELESSTAG_H

#include <quillet/node.h>

class SpacelessNode : public Quillet::Node
{
    Q_OBJECT
public:
    using Node::Node;

    void setBody(const Quillet::NodeList &body);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Quillet::NodeList m_body;
};

// {% spaceless %} ... {% endspaceless %}
class SpacelessNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
