// The regroup tag: groups consecutive items of a list by an attribute.
#ifndef DEFAULTTAGS_REGROUPTAG_H
#define DEFAULTTAGS_REGROUPTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

#include <QtCore/QStringList>

class RegroupNode : public Quillet::Node
{
    Q_OBJECT
public:
    RegroupNode(const Quillet::FilterExpression &list, const QStringList &attribute, const QString &name,
                QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Quillet::FilterExpression m_list;
    QStringList m_attribute;
    QString m_name;
};

// {% regroup list by attr[.sub ...] as name %}
class RegroupNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
