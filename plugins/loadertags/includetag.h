// The include tag: renders another template in place, with the current context, with extra names, or with only
// the names it is given.
#ifndef LOADERTAGS_INCLUDETAG_H
#define LOADERTAGS_INCLUDETAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

#include <QtCore/QList>

#include <utility>

class IncludeNode : public Quillet::Node
{
    Q_OBJECT
public:
    typedef QList<std::pair<QString, Quillet::FilterExpression>> Bindings;

    IncludeNode(const Quillet::FilterExpression &name, const QString &expressionText, const Bindings &bindings,
                bool only, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    // Sets @p rendered once the template to render is known, for the chain of an error.
    void renderIncluded(Quillet::OutputStream *stream, Quillet::Context *c, const Quillet::TemplateImpl **rendered) const;

    Quillet::FilterExpression m_name;
    QString m_expressionText;
    Bindings m_bindings;
    bool m_only;
};

// {% include "name" %} or {% include expr %}, optionally followed by "with a=x b=y" and then "only"
class IncludeNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
