// The widthratio tag: scales a value against a maximum to a width, for bar charts and the like.
#ifndef DEFAULTTAGS_WIDTHRATIOTAG_H
#define DEFAULTTAGS_WIDTHRATIOTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

class WidthRatioNode : public Quillet::Node
{
    Q_OBJECT
public:
    WidthRatioNode(const Quillet::FilterExpression &value, const Quillet::FilterExpression &maximum,
                   const Quillet::FilterExpression &width, const QString &name, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Quillet::FilterExpression m_value;
    Quillet::FilterExpression m_maximum;
    Quillet::FilterExpression m_width;
    QString m_name;
};

// {% widthratio value max width [as name] %}
class WidthRatioNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
