// The l10n_money tag: parsing and rendering; a value that is not a number writes nothing.
#include "l10nmoneytag.h"

#include "i18ntag.h"
#include "numbers.h"
#include "tagutils.h"

#include <quillet/abstractlocalizer.h>
#include <quillet/context.h>
#include <quillet/parser.h>

using namespace Quillet;

// Formats an amount, with an optional currency, through the context's localizer. The factory takes
// off a trailing "as name" and accepts one or two operands, leaving the currency expression
// default-constructed when there is none. Rendering then writes the text to the stream or stores
// it under the name.
L10nMoneyNode::L10nMoneyNode(const FilterExpression &value, const FilterExpression &currency, const QString &name,
                             QObject *parent)
    : Node(parent)
    , m_value(value)
    , m_currency(currency)
    , m_name(name)
{
}

void L10nMoneyNode::render(OutputStream *stream, Context *c) const
{
    double amount = 0;
    // Returning here skips the insert as well, so with "as name" the context is left as it was.
    if (!Numbers::toDouble(m_value.resolve(c), &amount))
        return;
    // Without a currency operand the localizer gets an empty string.
    const QString currency = m_currency.isValid() ? TagUtils::plainText(m_currency.resolve(c)) : QString();
    const QString result = c->localizer()->localizeMonetaryValue(amount, currency);
    if (m_name.isEmpty())
        streamValueInContext(stream, result, c);
    else
        c->insert(m_name, result);
}

Node *L10nMoneyNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QString tag = QStringLiteral("l10n_money");
    const QString form = QStringLiteral("l10n_money value [\"currency\"] [as name]");
    QStringList words = smartSplit(tagContent);
    words.removeFirst();
    const QString name = takeAsName(&words, tag, form, tagContent);
    // In 'l10n_money price "EUR" as p' the words left here are price and "EUR".
    if (words.isEmpty() || words.size() > 2)
        throw TagUtils::formError(tag, form, tagContent);
    if (!name.isEmpty())
        p->bindName(name);
    return new L10nMoneyNode(FilterExpression(words.at(0), p),
                             words.size() == 2 ? FilterExpression(words.at(1), p) : FilterExpression(), name, p);
}
