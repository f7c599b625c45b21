// The templatetag tag: writes one of the template syntax's own delimiters.
#ifndef DEFAULTTAGS_TEMPLATETAGTAG_H
#define DEFAULTTAGS_TEMPLATETAGTAG_H

#include <quillet/node.h>

// Holds one fixed text and writes it at each render, without using the context. The factory
// chooses the text during parsing.
class TemplateTagNode : public Quillet::Node
{
    Q_OBJECT
public:
    explicit TemplateTagNode(const QString &text, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    QString m_text;
};

// {% templatetag openblock|closeblock|openvariable|closevariable|openbrace|closebrace|opencomment|closecomment %}
class TemplateTagNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    // Takes exactly one argument, and throws the tag's form error if that is not a known delimiter
    // name.
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
