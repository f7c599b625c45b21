// Parser: builds the node list of one template from its tokens, with the tags and filters of its libraries.
#include <quillet/parser.h>

#include <quillet/engine.h>
#include <quillet/exception.h>
#include <quillet/filter.h>
#include <quillet/filterexpression.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/template.h>

#include <QtCore/QHash>
#include <QtCore/QSet>

using namespace Quillet;

namespace
{

// The parser's messages, each built in one place. Where two placeholders are
// filled by one arg() call, text put into the first is not searched for the second.

Exception emptyVariableError(const QString &next, int line, const QString &templateName)
{
    return Exception(EmptyVariableError, QStringLiteral("Empty variable before \"%1\", line %2, %3")
                                             .arg(next.left(20), QString::number(line), templateName));
}

Exception emptyBlockTagError(const QString &content, int line, const QString &templateName)
{
    return Exception(EmptyBlockTagError, QStringLiteral("Empty block tag before \"%1\", line %2, %3")
                                             .arg(content.left(20), QString::number(line), templateName));
}

Exception nullNodeError(const QString &command, int line, const QString &templateName)
{
    return Exception(EmptyBlockTagError,
                     QStringLiteral("Failed to get node from %1, line %2, %3")
                         .arg(command, QString::number(line), templateName));
}

Exception unknownTagError(int line, const QString &command)
{
    return Exception(InvalidBlockTagError,
                     QStringLiteral("Invalid block tag on line %1: '%2''. Did you forget to register or load this tag?")
                         .arg(line)
                         .arg(command));
}

Exception unexpectedTagError(int line, const QString &command, const QStringList &stopAt)
{
    return Exception(InvalidBlockTagError, QStringLiteral("Invalid block tag on line %1: '%2', expected '%3'")
                                               .arg(line)
                                               .arg(command, stopAt.join(QStringLiteral("', '"))));
}

Exception unclosedTagError(const QString &templateName, const QStringList &stopAt)
{
    return Exception(UnclosedBlockTagError, QStringLiteral("Unclosed tag in template %1. Expected one of: (%2)")
                                                .arg(templateName, stopAt.join(QLatin1Char(' '))));
}

Exception noClosingTagError(const QString &tag)
{
    return Exception(UnclosedBlockTagError, QStringLiteral("No closing tag found for %1").arg(tag));
}

Exception unknownFilterError(const QString &name)
{
    return Exception(UnknownFilterError, QStringLiteral("Unknown filter: %1").arg(name));
}

Exception appearedTwiceError(const char *className)
{
    return Exception(TagSyntaxError,
                     QStringLiteral("Node appeared twice in template: %1").arg(QString::fromLatin1(className)));
}

// A parser needs its template's engine to find libraries; a template that
// outlived its engine, or a parser without a template, cannot compile.
Exception noEngineError(const QString &templateName)
{
    return Exception(TagSyntaxError, QStringLiteral("No engine to compile template %1").arg(templateName));
}

// Bodies nest through the factories' own parse calls, so the depth of a
// template is the depth of the compiler's (and later the renderer's) call
// stack; hostile nesting must end in an error, not in a stack overflow.
constexpr int maxNestingDepth = 256;

Exception tooDeepError(int line, const QString &templateName)
{
    return Exception(TagSyntaxError, QStringLiteral("Tags nested more than %1 levels deep, line %2, %3")
                                         .arg(maxNestingDepth)
                                         .arg(line)
                                         .arg(templateName));
}

// An error from a filter expression or a factory, extended with where it happened.
Exception locatedError(const Exception &e, int line, const QString &templateName)
{
    return Exception(e.errorCode(), QStringLiteral("%1, line %2, %3")
                                        .arg(e.message(), QString::number(line), templateName));
}

} // namespace

namespace Quillet
{

class ParserPrivate
{
public:
    explicit ParserPrivate(Parser *parser, const QList<Token> &tokenList)
        : q_ptr(parser)
        , m_tokens(tokenList)
    {
    }

    ~ParserPrivate() { qDeleteAll(m_ownedFactories); }

    QString templateName() const;
    Engine *engine() const;
    void openLibrary(TagLibraryInterface *library);
    NodeList parse(QObject *parent, const QStringList &stopAt);
    void extendNodeList(NodeList &list, Node *node) const;

    Q_DECLARE_PUBLIC(Parser)
    Parser *const q_ptr;

    // Tokens are consumed by moving m_next forward, so taking one is O(1)
    // whatever the list implementation does at its front.
    QList<Token> m_tokens;
    qsizetype m_next = 0;

    // Nested parse() calls in progress; once the limit is hit the error
    // travels out through every level unchanged.
    int m_depth = 0;
    bool m_tooDeep = false;

    QHash<QString, AbstractNodeFactory *> m_nodeFactories;
    QHash<QString, QSharedPointer<Filter>> m_filters;
    // Everything taken in, each object once: a library may list one object
    // under several names, and a replaced factory is still ours to delete.
    QSet<AbstractNodeFactory *> m_ownedFactories;
    QHash<const Filter *, QSharedPointer<Filter>> m_ownedFilters;
};

} // namespace Quillet

QString ParserPrivate::templateName() const
{
    Q_Q(const Parser);
    return q->parent() ? q->parent()->objectName() : QString();
}

Engine *ParserPrivate::engine() const
{
    Q_Q(const Parser);
    auto *t = qobject_cast<TemplateImpl *>(q->parent());
    Engine *e = t ? t->engine() : nullptr;
    if (!e)
        throw noEngineError(templateName());
    return e;
}

void ParserPrivate::openLibrary(TagLibraryInterface *library)
{
    Engine *e = engine();

    const QHash<QString, AbstractNodeFactory *> factories = library->factoryTable(QString());
    // Owned before anything else runs, so that nothing leaks if a factory throws.
    for (AbstractNodeFactory *factory : factories) {
        if (factory)
            m_ownedFactories.insert(factory);
    }
    for (auto it = factories.constBegin(); it != factories.constEnd(); ++it) {
        AbstractNodeFactory *factory = it.value();
        if (!factory)
            continue;
        factory->setEngine(e);
        // A later library's tag replaces an earlier one of the same name.
        m_nodeFactories.insert(it.key(), factory);
    }

    const QHash<QString, Filter *> filters = library->filterTable(QString());
    for (auto it = filters.constBegin(); it != filters.constEnd(); ++it) {
        Filter *filter = it.value();
        if (!filter)
            continue;
        QSharedPointer<Filter> &shared = m_ownedFilters[filter];
        if (!shared)
            shared.reset(filter);
        m_filters.insert(it.key(), shared);
    }
}

void ParserPrivate::extendNodeList(NodeList &list, Node *node) const
{
    if (node->mustBeFirst() && list.containsNonText())
        throw appearedTwiceError(node->metaObject()->className());
    list.append(node);
}

NodeList ParserPrivate::parse(QObject *parent, const QStringList &stopAt)
{
    Q_Q(Parser);
    if (m_depth > maxNestingDepth) {
        m_tooDeep = true;
        throw tooDeepError(m_next > 0 ? m_tokens.at(m_next - 1).lineNumber : 0, templateName());
    }
    struct DepthScope {
        int &depth;
        explicit DepthScope(int &d)
            : depth(d)
        {
            ++depth;
        }
        ~DepthScope() { --depth; }
    } depthScope(m_depth);

    NodeList nodeList;

    while (m_next < m_tokens.size()) {
        const Token token = m_tokens.at(m_next++);

        if (token.tokenType == TextToken) {
            extendNodeList(nodeList, new TextNode(token.content, parent));
            continue;
        }

        if (token.tokenType == VariableToken) {
            if (token.content.isEmpty()) {
                // The text after the tag shows where it is; nothing follows a
                // final tag under smart trim, and then nothing is shown.
                const QString next = m_next < m_tokens.size() ? m_tokens.at(m_next++).content : QString();
                throw emptyVariableError(next, token.lineNumber, templateName());
            }
            FilterExpression fe;
            try {
                fe = FilterExpression(token.content, q);
            } catch (const Exception &e) {
                throw locatedError(e, token.lineNumber, templateName());
            }
            extendNodeList(nodeList, new VariableNode(fe, parent));
            continue;
        }

        // The first word: what section(" ", 0, 0) gives, without splitting the rest.
        const QString command = token.content.left(token.content.indexOf(QLatin1Char(' ')));
        if (stopAt.contains(command)) {
            // The caller reads which closing tag stopped the body.
            --m_next;
            return nodeList;
        }
        if (command.isEmpty())
            throw emptyBlockTagError(token.content, token.lineNumber, templateName());

        AbstractNodeFactory *factory = m_nodeFactories.value(command);
        if (!factory)
            q->invalidBlockTag(token, command, stopAt);

        Node *node = nullptr;
        try {
            node = factory->getNode(token.content, q);
        } catch (const Exception &e) {
            if (m_tooDeep)
                throw;
            throw locatedError(e, token.lineNumber, templateName());
        }
        if (!node)
            throw nullNodeError(command, token.lineNumber, templateName());
        node->setParent(parent);
        extendNodeList(nodeList, node);
    }

    if (!stopAt.isEmpty())
        throw unclosedTagError(templateName(), stopAt);
    return nodeList;
}

Parser::Parser(const QList<Token> &tokenList, QObject *parent)
    : QObject(parent)
    , d_ptr(new ParserPrivate(this, tokenList))
{
    Q_D(Parser);
    // The body throws before the parser exists as an object, so nothing
    // else would free the private part and the factories already taken in.
    try {
        Engine *e = d->engine();
        e->loadDefaultLibraries();
        const QStringList names = e->defaultLibraries();
        for (const QString &name : names) {
            if (TagLibraryInterface *library = e->loadLibrary(name))
                d->openLibrary(library);
        }
    } catch (...) {
        delete d_ptr;
        throw;
    }
}

Parser::~Parser()
{
    delete d_ptr;
}

NodeList Parser::parse(Node *parent, const QStringList &stopAt)
{
    Q_D(Parser);
    return d->parse(parent, stopAt);
}

NodeList Parser::parse(TemplateImpl *parent, const QStringList &stopAt)
{
    Q_D(Parser);
    return d->parse(parent, stopAt);
}

NodeList Parser::parse(Node *parent, const QString &stopAt)
{
    Q_D(Parser);
    return d->parse(parent, QStringList{stopAt});
}

void Parser::skipPast(const QString &tag)
{
    Q_D(Parser);
    while (d->m_next < d->m_tokens.size()) {
        const Token &token = d->m_tokens.at(d->m_next++);
        if (token.tokenType == BlockToken && token.content == tag)
            return;
    }
    throw noClosingTagError(tag);
}

bool Parser::hasNextToken() const
{
    Q_D(const Parser);
    return d->m_next < d->m_tokens.size();
}

Token Parser::takeNextToken()
{
    Q_D(Parser);
    if (d->m_next >= d->m_tokens.size())
        return Token();
    return d->m_tokens.at(d->m_next++);
}

void Parser::removeNextToken()
{
    Q_D(Parser);
    if (d->m_next < d->m_tokens.size())
        ++d->m_next;
}

void Parser::prependToken(const Token &token)
{
    Q_D(Parser);
    if (d->m_next > 0)
        d->m_tokens[--d->m_next] = token;
    else
        d->m_tokens.prepend(token);
}

QSharedPointer<Filter> Parser::getFilter(const QString &name) const
{
    Q_D(const Parser);
    const auto it = d->m_filters.constFind(name);
    if (it == d->m_filters.constEnd())
        throw unknownFilterError(name);
    return it.value();
}

void Parser::loadLib(const QString &name)
{
    Q_D(Parser);
    if (TagLibraryInterface *library = d->engine()->loadLibrary(name))
        d->openLibrary(library);
}

void Parser::invalidBlockTag(const Token &token, const QString &command, const QStringList &stopAt)
{
    if (stopAt.isEmpty())
        throw unknownTagError(token.lineNumber, command);
    throw unexpectedTagError(token.lineNumber, command, stopAt);
}
