// Test tag library: tags that drive the parser's call-backs, and filters with known safety and escaping.
#include <quillet/context.h>
#include <quillet/exception.h>
#include <quillet/filter.h>
#include <quillet/filterexpression.h>
#include <quillet/node.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/rendercontext.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/template.h>
#include <quillet/util.h>

#include <type_traits>

#include <QtCore/QObject>

using namespace Quillet;

// Named, so that tests can quote the class names the parser reports.
namespace TestTags
{

// Writes a fixed text.
class FixedNode : public Node
{
    Q_OBJECT
public:
    FixedNode(const QString &text, QObject *parent)
        : Node(parent)
        , m_text(text)
    {
    }
    void render(OutputStream *stream, Context *) const override { (*stream) << m_text; }

private:
    QString m_text;
};

// {% block %} body [{% alt %} body] {% end %}  — renders "body" or "body/alt".
class BlockNode : public Node
{
    Q_OBJECT
public:
    using Node::Node;
    void render(OutputStream *stream, Context *c) const override
    {
        body.render(stream, c);
        if (hasAlt) {
            (*stream) << QStringLiteral("/");
            alt.render(stream, c);
        }
    }
    NodeList body;
    NodeList alt;
    bool hasAlt = false;
};

class BlockFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override
    {
        auto *node = new BlockNode(p);
        node->body = p->parse(node, QStringList{QStringLiteral("alt"), QStringLiteral("end")});
        if (p->takeNextToken().content == QLatin1String("alt")) {
            node->hasAlt = true;
            node->alt = p->parse(node, QStringLiteral("end"));
            p->removeNextToken();
        }
        return node;
    }
};

// {% skip %} ignored {% endskip %}
class SkipFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override
    {
        p->skipPast(QStringLiteral("endskip"));
        return new FixedNode(QString(), p);
    }
};

// {% take %}: swallows the next token and renders it as "type:content".
class TakeFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override
    {
        const Token t = p->takeNextToken();
        return new FixedNode(QString::number(t.tokenType) + QLatin1Char(':') + t.content, p);
    }
};

// {% putback %}: takes the next token and puts it back, which must change nothing.
class PutBackFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override
    {
        if (p->hasNextToken())
            p->prependToken(p->takeNextToken());
        return new FixedNode(QString(), p);
    }
};

// {% load name %}
class LoadFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QStringList parts = smartSplit(tagContent);
        for (const QString &name : parts.mid(1))
            p->loadLib(name);
        return new FixedNode(QString(), p);
    }
};

// {% first %}: may only follow text.
class FirstNode : public FixedNode
{
    Q_OBJECT
public:
    using FixedNode::FixedNode;
    bool mustBeFirst() override { return true; }
};

class FirstFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override { return new FirstNode(QStringLiteral("first"), p); }
};

// {% throw %}
class ThrowFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *) const override
    {
        throw Exception(TagSyntaxError, QStringLiteral("throw tag refused"));
    }
};

// {% null %}
class NullFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *) const override { return nullptr; }
};

// {% values expr... %}: writes each expression the way a variable tag would, separated by ",".
class ValuesNode : public Node
{
    Q_OBJECT
public:
    ValuesNode(const QList<FilterExpression> &list, QObject *parent)
        : Node(parent)
        , m_list(list)
    {
    }
    void render(OutputStream *stream, Context *c) const override
    {
        bool first = true;
        for (const FilterExpression &fe : m_list) {
            if (!first)
                (*stream) << QStringLiteral(",");
            first = false;
            streamValueInContext(stream, fe.resolve(c), c);
        }
    }

private:
    QList<FilterExpression> m_list;
};

class ValuesFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        return new ValuesNode(getFilterExpressionList(smartSplit(tagContent).mid(1), p), p);
    }
};

// {% where %}: the name of the template that holds the node.
class WhereNode : public Node
{
    Q_OBJECT
public:
    using Node::Node;
    void render(OutputStream *stream, Context *) const override
    {
        TemplateImpl *t = containerTemplate();
        (*stream) << (t ? t->objectName() : QStringLiteral("none"));
    }
};

class WhereFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override { return new WhereNode(p); }
};

// {% seen %}: "new" the first time it renders within one outermost render, "seen" afterwards.
class SeenNode : public Node
{
    Q_OBJECT
public:
    using Node::Node;
    void render(OutputStream *stream, Context *c) const override
    {
        RenderContext *rc = c->renderContext();
        (*stream) << (rc->contains(const_cast<SeenNode *>(this)) ? QStringLiteral("seen") : QStringLiteral("new"));
        rc->data(this) = true;
    }
};

class SeenFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override { return new SeenNode(p); }
};

// Safe: keeps a safe input safe.
class UpperFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override
    {
        const QString text = getSafeString(input).string();
        return text.toUpper();
    }
    bool isSafe() const override { return true; }
};

// Not safe: its output loses the safe mark.
class LowerFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override
    {
        const QString text = getSafeString(input).string();
        return text.toLower();
    }
};

// Fails while rendering.
class FailFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &, const QVariant &, bool) const override
    {
        throw Exception(UnknownFilterError, QStringLiteral("fail filter failed"));
    }
};

// Escapes through the current stream; the result is trusted.
class EscFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override
    {
        return QVariant::fromValue(markSafe(escape(getSafeString(input))));
    }
};

// Escapes unless safe; the result is trusted.
class CondEscFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override
    {
        return QVariant::fromValue(markSafe(conditionalEscape(getSafeString(input))));
    }
};

// Describes its argument: its type name, ":safe" or ":notsafe" for a
// SafeString, then ":" and its text; "invalid" when there is none.
class ArgFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &, const QVariant &argument, bool) const override
    {
        if (!argument.isValid())
            return QStringLiteral("invalid");
        QString d = QString::fromLatin1(argument.typeName());
        if (argument.userType() == qMetaTypeId<SafeString>())
            d += argument.value<SafeString>().isSafe() ? QStringLiteral(":safe") : QStringLiteral(":notsafe");
        return QString(d + QLatin1Char(':') + getSafeString(argument).string());
    }
};

// Marks its output safe itself.
class SafeFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override
    {
        return QVariant::fromValue(markSafe(getSafeString(input)));
    }
};

// Returns a non-string value.
class LengthFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override
    {
        return getSafeString(input).string().size();
    }
};

// Describes its input: its type name, then for a SafeString ":safe" or ":notsafe", and ":flagged" when it needs
// escaping. With @p Plain it reads a QString as unmarked text, so an earlier filter's text may reach it unwrapped.
template<bool Plain>
class InputKindFilter : public std::conditional_t<Plain, PlainTextFilter, Filter>
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override
    {
        QString d = QString::fromLatin1(input.typeName());
        if (input.userType() == qMetaTypeId<SafeString>()) {
            const SafeString s = input.value<SafeString>();
            d += s.isSafe() ? QStringLiteral(":safe") : QStringLiteral(":notsafe");
            if (s.needsEscape())
                d += QStringLiteral(":flagged");
        }
        return d;
    }
};

} // namespace TestTags

using namespace TestTags;

class TestTagLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuilletTagLibraryInterface_iid)
    Q_INTERFACES(Quillet::TagLibraryInterface)
public:
    QHash<QString, AbstractNodeFactory *> factoryTable(const QString &) override
    {
        return {
            {QStringLiteral("block"), new BlockFactory},
            {QStringLiteral("skip"), new SkipFactory},
            {QStringLiteral("take"), new TakeFactory},
            {QStringLiteral("putback"), new PutBackFactory},
            {QStringLiteral("load"), new LoadFactory},
            {QStringLiteral("first"), new FirstFactory},
            {QStringLiteral("throw"), new ThrowFactory},
            {QStringLiteral("null"), new NullFactory},
            {QStringLiteral("values"), new ValuesFactory},
            {QStringLiteral("where"), new WhereFactory},
            {QStringLiteral("seen"), new SeenFactory},
        };
    }

    QHash<QString, Filter *> filterTable(const QString &) override
    {
        return {
            {QStringLiteral("upper"), new UpperFilter},
            {QStringLiteral("lower"), new LowerFilter},
            {QStringLiteral("fail"), new FailFilter},
            {QStringLiteral("esc"), new EscFilter},
            {QStringLiteral("condesc"), new CondEscFilter},
            {QStringLiteral("arg"), new ArgFilter},
            {QStringLiteral("safe"), new SafeFilter},
            {QStringLiteral("length"), new LengthFilter},
            {QStringLiteral("kind"), new InputKindFilter<false>},
            {QStringLiteral("plainkind"), new InputKindFilter<true>},
        };
    }
};

#include "testtags.moc"
