// The now tag: the current date and time in a Qt date-time format.
#ifndef DEFAULTTAGS_NOWTAG_H
#define DEFAULTTAGS_NOWTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

class NowNode : public Quillet::Node
{
    Q_OBJECT
public:
    NowNode(const Quillet::FilterExpression &format, const QString &name, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Quillet::FilterExpression m_format;
    QString m_name;
};

// {% now "format" [as name] %}
class NowNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
