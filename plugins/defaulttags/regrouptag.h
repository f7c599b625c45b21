// The regroup tag: groups consecutive items of a list by an expression resolved for each item.
#ifndef DEFAULTTAGS_REGROUPTAG_H
#define DEFAULTTAGS_REGROUPTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

#include <QtCore/QStringList>

class RegroupNode : public Quillet::Node
{
    Q_OBJECT
public:
    RegroupNode(const Quillet::FilterExpression &list, const Quillet::FilterExpression &grouper, const QString &name,
                QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Quillet::FilterExpression m_list;
    Quillet::FilterExpression m_grouper;
    // The grouper's first name, which stands for the item's attribute of that name; empty for a literal.
    QString m_itemName;
    QString m_name;
};

// {% regroup list by expression as name %}
class RegroupNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
