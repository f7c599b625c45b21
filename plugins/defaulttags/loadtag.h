// The load tag: takes in further tag libraries while the template is compiled.
#ifndef DEFAULTTAGS_LOADTAG_H
#define DEFAULTTAGS_LOADTAG_H

#include <quillet/node.h>

// Counts as text, so that libraries may be loaded before extends.
class LoadNode : public Quillet::TextNode
{
    Q_OBJECT
public:
    explicit LoadNode(QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;
};

// {% load library [library ...] %}
class LoadNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
