// The partialdef and partial tags: parsing with the per-template name table, and rendering.
#include "partialtag.h"

#include "tagutils.h"

#include <quillet/parser.h>

#include <QtCore/QHash>
#include <QtCore/QSharedPointer>

using namespace Quillet;

namespace
{
// The fragments of the template being compiled, remembered on its parser. A name is added once its body is
// complete, so a fragment can use only fragments defined before it, never itself: partials cannot recurse.
const char partialsProperty[] = "quillet_loadertags_partials";
using Partials = QSharedPointer<QHash<QString, const PartialDefNode *>>;

// Compiles named fragments and renders them where they are used. The partialdef factory parses a
// body into a PartialDefNode and enters it in a table kept as a dynamic property of the parser;
// the partial factory looks the name up there and stores a pointer to the definition, so rendering
// needs no lookup. The property holds a shared pointer, so inserting through any copy of it
// changes the one table and the property is set only once.
Partials partials(Parser *p)
{
    Partials table = p->property(partialsProperty).value<Partials>();
    if (!table) {
        table = Partials::create();
        p->setProperty(partialsProperty, QVariant::fromValue(table));
    }
    return table;
}
} // namespace

PartialDefNode::PartialDefNode(const QString &name, bool renderInPlace, QObject *parent)
    : Node(parent)
    , m_name(name)
    , m_renderInPlace(renderInPlace)
{
}

// Copies the body into a list of QObject pointers, which a reader of the property can use without
// the NodeList type.
QObjectList PartialDefNode::nodes() const
{
    QObjectList list;
    list.reserve(m_body.size());
    for (Node *node : m_body)
        list.append(node);
    return list;
}

void PartialDefNode::setBody(const NodeList &body)
{
    m_body = body;
}

void PartialDefNode::render(OutputStream *stream, Context *c) const
{
    if (m_renderInPlace)
        m_body.render(stream, c);
}

// Keeps the definition without owning it, so the definition must live as long as this node is
// rendered.
PartialNode::PartialNode(const PartialDefNode *definition, QObject *parent)
    : Node(parent)
    , m_definition(definition)
{
}

// Renders with the context at the place of use, whether or not the definition is inline: names
// pushed around the partial tag are visible in the fragment.
void PartialNode::render(OutputStream *stream, Context *c) const
{
    m_definition->body().render(stream, c);
}

Node *PartialDefNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QString tag = QStringLiteral("partialdef");
    const QStringList words = smartSplit(tagContent);
    // "partialdef row inline" has three words and passes; "partialdef row other" has three as
    // well, but is refused as a form error.
    const bool inlineForm = words.size() == 3 && words.at(2) == QLatin1String("inline");
    if ((words.size() != 2 && !inlineForm) || !TagUtils::isVariableName(words.at(1)))
        throw TagUtils::formError(tag, QStringLiteral("partialdef name [inline]"), tagContent);
    const QString &name = words.at(1);
    const Partials table = partials(p);
    if (table->contains(name)) {
        throw TagUtils::argumentError(
            tag, QStringLiteral("named '%1' appears more than once in the template").arg(name), tagContent);
    }
    auto *node = new PartialDefNode(name, inlineForm, p);
    node->setBody(p->parseBody(node, QStringLiteral("endpartialdef")));
    table->insert(name, node);
    return node;
}

Node *PartialNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QString tag = QStringLiteral("partial");
    const QStringList words = smartSplit(tagContent);
    if (words.size() != 2)
        throw TagUtils::formError(tag, QStringLiteral("partial name"), tagContent);
    // A missing name yields a null pointer, also when no partialdef has run and the table was just
    // created empty.
    const PartialDefNode *definition = partials(p)->value(words.at(1));
    if (!definition) {
        throw TagUtils::argumentError(
            tag, QStringLiteral("found no 'partialdef %1' before it in the template").arg(words.at(1)), tagContent);
    }
    return new PartialNode(definition, p);
}
