// The l10n_money tag: a monetary amount formatted by the context's localizer.
#ifndef I18NTAGS_L10NMONEYTAG_H
#define I18NTAGS_L10NMONEYTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

// Holds the expressions parsed by the factory and resolves them afresh on each render, so one node
// can serve different contexts and keeps no result between renders.
class L10nMoneyNode : public Quillet::Node
{
    Q_OBJECT
public:
    L10nMoneyNode(const Quillet::FilterExpression &value, const Quillet::FilterExpression &currency,
                  const QString &name, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Quillet::FilterExpression m_value;
    // Not valid when the tag gives no currency, which render tests before resolving it.
    Quillet::FilterExpression m_currency;
    // Empty when the result goes to the stream.
    QString m_name;
};

// {% l10n_money value ["currency"] [as name] %}
class L10nMoneyNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
