// The if tag: branches guarded by pre-parsed conditions, with any number of elif and an optional else.
#ifndef DEFAULTTAGS_IFTAG_H
#define DEFAULTTAGS_IFTAG_H

#include "ifexpression.h"

#include <quillet/node.h>

#include <memory>
#include <vector>

class IfNode : public Quillet::Node
{
    Q_OBJECT
public:
    explicit IfNode(QObject *parent = nullptr);
    ~IfNode() override;

    // A branch with a null condition is the else branch; it comes last.
    void addBranch(std::unique_ptr<IfExpression> condition, const Quillet::NodeList &body);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    struct Branch {
        std::unique_ptr<IfExpression> condition;
        Quillet::NodeList body;
    };
    std::vector<Branch> m_branches;
};

// {% if expr %} ... [{% elif expr %} ...]* [{% else %} ...] {% endif %}
class IfNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
