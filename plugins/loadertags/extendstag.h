// The extends tag: renders a parent template with this template's blocks in place of the parent's.
#ifndef LOADERTAGS_EXTENDSTAG_H
#define LOADERTAGS_EXTENDSTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>
#include <quillet/template.h>

class BlockNode;

class ExtendsNode : public Quillet::Node
{
    Q_OBJECT
public:
    ExtendsNode(const Quillet::FilterExpression &parentName, const QString &expressionText,
                QObject *parent = nullptr);

    // Also collects every block of the body, however deeply nested.
    void setBody(const Quillet::NodeList &body);

    bool mustBeFirst() override { return true; }

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    // Sets @p rendered once the template to render is known, for the chain of an error.
    void renderParent(Quillet::OutputStream *stream, Quillet::Context *c, const Quillet::TemplateImpl **rendered) const;

    Quillet::FilterExpression m_parentName;
    QString m_expressionText;
    QList<const BlockNode *> m_blocks;
};

// {% extends "parent" %} or {% extends expr %}, before any other tag
class ExtendsNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
