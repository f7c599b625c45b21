// A tag library plug-in built outside Quillet: a "shout" filter and a "repeat" block tag.
#include <quillet/exception.h>
#include <quillet/filter.h>
#include <quillet/filterexpression.h>
#include <quillet/node.h>
#include <quillet/parser.h>
#include <quillet/safestring.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/util.h>

#include <QtCore/QObject>

using namespace Quillet;

namespace
{

// Supplies two template extensions through one plug-in object: a filter that upper-cases its input
// and adds an exclamation mark, and a block tag that renders its body a given number of times. At
// parse time the factory checks the tag's words, builds the node and fills its body from the
// parser. At render time the node resolves the count against the current context, so one parsed
// template can repeat differently in each render.
class ShoutFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override
    {
        const QString text = getSafeString(input).string();
        // A plain QString carries no safe mark, so autoescaping still applies: main.cpp expects
        // &lt;WORLD&gt;! for <world>.
        return QString(text.toUpper() + QLatin1Char('!'));
    }
};

class RepeatNode : public Node
{
    Q_OBJECT
public:
    RepeatNode(const FilterExpression &count, QObject *parent)
        : Node(parent)
        , m_count(count)
    {
    }
    void setBody(const NodeList &body) { m_body = body; }

    void render(OutputStream *stream, Context *c) const override
    {
        const int count = m_count.resolve(c).toInt();
        // Zero, a negative count or a value toInt() cannot convert (it gives 0) renders nothing.
        for (int i = 0; i < count; ++i)
            m_body.render(stream, c);
    }

private:
    FilterExpression m_count;
    NodeList m_body;
};

// {% repeat count %} … {% endrepeat %}
class RepeatFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QStringList parts = smartSplit(tagContent);
        if (parts.size() != 2)
            throw Exception(TagSyntaxError, QStringLiteral("repeat takes one argument"));
        auto *node = new RepeatNode(FilterExpression(parts.at(1), p), p);
        node->setBody(p->parse(node, QStringLiteral("endrepeat")));
        // parse() stops at endrepeat and leaves that token queued; it has to go before the
        // enclosing parse continues.
        p->removeNextToken();
        return node;
    }
};

} // namespace

class ExternalTags : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.quillet.Quillet.TagLibraryInterface/1.0")
    Q_INTERFACES(Quillet::TagLibraryInterface)
public:
    QHash<QString, AbstractNodeFactory *> factoryTable(const QString &) override
    {
        return {{QStringLiteral("repeat"), new RepeatFactory}};
    }
    QHash<QString, Filter *> filterTable(const QString &) override
    {
        return {{QStringLiteral("shout"), new ShoutFilter}};
    }
};

#include "externaltags.moc"
