// The debug tag: writes the names and values the context holds, innermost scope first.
#ifndef DEFAULTTAGS_DEBUGTAG_H
#define DEFAULTTAGS_DEBUGTAG_H

#include <quillet/node.h>

class DebugNode : public Quillet::Node
{
    Q_OBJECT
public:
    using Node::Node;

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

    // One value as the debug output shows it; containers nested deeper than a few levels show as "...".
    static QString describe(const QVariant &value, int depth = 0);
};

// {% debug %}
class DebugNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
