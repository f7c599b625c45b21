// The with_locale tag: renders its body with another locale pushed on the context's localizer.
#ifndef I18NTAGS_WITHLOCALETAG_H
#define I18NTAGS_WITHLOCALETAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

class WithLocaleNode : public Quillet::Node
{
    Q_OBJECT
public:
    explicit WithLocaleNode(const Quillet::FilterExpression &locale, QObject *parent = nullptr);

    void setBody(const Quillet::NodeList &body);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Quillet::FilterExpression m_locale;
    Quillet::NodeList m_body;
};

// {% with_locale "de_DE" %} ... {% endwith_locale %}
class WithLocaleNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
