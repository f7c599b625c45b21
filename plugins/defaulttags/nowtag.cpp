// The now tag: parsing and rendering.
#include "nowtag.h"

#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>

#include <QtCore/QDateTime>

using namespace Quillet;

// Formats the current local time and either writes it or stores it under a name. getNode leaves
// the name empty for the plain form, and render uses that to choose. The clock is read at each
// render, not when the template is compiled.
NowNode::NowNode(const FilterExpression &format, const QString &name, QObject *parent)
    : Node(parent)
    , m_format(format)
    , m_name(name)
{
}

void NowNode::render(OutputStream *stream, Context *c) const
{
    const QString text = QDateTime::currentDateTime().toString(TagUtils::plainText(m_format.resolve(c)));
    // With a name, nothing is written; the context receives the formatted text, not a date.
    if (m_name.isEmpty())
        streamValueInContext(stream, text, c);
    else
        c->insert(m_name, text);
}

Node *NowNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList words = smartSplit(tagContent);
    if (words.size() == 2)
        return new NowNode(FilterExpression(words.at(1), p), QString(), p);
    if (words.size() == 4 && words.at(2) == QLatin1String("as") && TagUtils::isVariableName(words.at(3)))
        return new NowNode(FilterExpression(words.at(1), p), words.at(3), p);
    throw TagUtils::formError(QStringLiteral("now"), QStringLiteral("now \"format\" [as name]"), tagContent);
}
