// The comment tag: a region dropped at compile time.
#ifndef DEFAULTTAGS_COMMENTTAG_H
#define DEFAULTTAGS_COMMENTTAG_H

#include <quillet/node.h>

// Counts as text, so that a comment may stand before extends.
class CommentNode : public Quillet::TextNode
{
    Q_OBJECT
public:
    explicit CommentNode(QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;
};

// {% comment [note] %} ... {% endcomment %}
class CommentNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
