// The if tag: branches guarded by pre-parsed conditions, with any number of elif and an optional else.
#ifndef DEFAULTTAGS_IFTAG_H
#define DEFAULTTAGS_IFTAG_H

#include "ifexpression.h"
#include "tagutils.h"

#include <quillet/node.h>

#include <QtCore/QVarLengthArray>

class IfNode : public Quillet::Node
{
    Q_OBJECT
public:
    explicit IfNode(QObject *parent = nullptr);
    ~IfNode() override;

    // Branches are tried in the order added; the else branch comes last.
    void addBranch(const TagUtils::Words &conditionWords, Quillet::Parser *p, QStringView tag, const QString &content);
    void addElseBranch();
    // The body of the branch added last.
    void setBody(const Quillet::NodeList &body);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    static constexpr quint32 ElseBranch = ~quint32(0);
    struct Branch {
        // The branch's condition in m_conditions, or ElseBranch.
        quint32 condition;
        Quillet::NodeList body;
    };
    IfConditions m_conditions;
    // An if with an elif and an else keeps its branches in the node itself: one allocation less to reach.
    QVarLengthArray<Branch, 3> m_branches;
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
