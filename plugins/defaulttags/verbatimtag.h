// The verbatim tag: writes its body as it stands in the template, tags and all.
#ifndef DEFAULTTAGS_VERBATIMTAG_H
#define DEFAULTTAGS_VERBATIMTAG_H

#include <quillet/node.h>

// {% verbatim [name] %} ... {% endverbatim [name] %}
//
// The lexer does not cut the body into tags (see Lexer): it arrives as text tokens, followed by the closing tag.
// The node is a plain text node.
class VerbatimNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
