// Parser: builds the node list of one template from its tokens, with the tags and filters of its libraries.
#include <quillet/parser.h>

#include <quillet/engine.h>
#include <quillet/exception.h>
#include <quillet/filter.h>
#include <quillet/filterexpression.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/template.h>
#include <quillet/templatepolicy.h>
#include <quillet/util.h>

#include "core/parser_p.h"
#include "core/renderbudget_p.h"
#include "engine/engine_p.h"
#include "values/filtererrors_p.h"
#include "values/filterexpression_p.h"
#include "values/util_p.h"
#include "values/variable_p.h"

#include <QtCore/QHash>
#include <QtCore/QScopeGuard>
#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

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

Exception closingTagArgumentsError(const QString &tag, const QString &content)
{
    return Exception(TagSyntaxError, QStringLiteral("'%1' tag takes no arguments: %2").arg(tag, content));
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

// An error from a filter expression or a factory, extended with where it happened: the innermost tag
// around it, since enclosing tags let an error that names its place pass unchanged.
Exception locatedError(const Exception &e, int line, const QString &templateName)
{
    Exception located(e.errorCode(), QStringLiteral("%1, line %2, %3")
                                         .arg(e.message(), QString::number(line), templateName));
    // A position set further in (a stray closing tag in a body) is the more precise one.
    located.setPosition(e.position());
    return located;
}

// What an unknown filter becomes while a template is compiled for the checker, so that the rest of the
// expression and the tag around it are still checked. Such a compilation never keeps its nodes.
class UncheckedFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override { return input; }
};

// Thrown while checking at a closing tag that belongs to an enclosing body: the tags in between are left,
// and the body it closes ends there. An Exception, so that a script tag in between hands it on as an error.
class UnwindToStop : public Exception
{
public:
    explicit UnwindToStop(const QString &closing)
        : Exception(InvalidBlockTagError, closing)
        , command(closing)
    {
    }
    QString command;
};

// Tags that may follow a failed tag before its end: the checker skips them silently.
bool isMiddleTag(const QString &command)
{
    return command == QLatin1String("else") || command == QLatin1String("elif") || command == QLatin1String("empty");
}

// A block tag's command, its first word: what section(" ", 0, 0) gives, without splitting the rest.
QString commandOf(const QString &content)
{
    return content.left(content.indexOf(QLatin1Char(' ')));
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

    ~ParserPrivate();

    static ParserPrivate *get(Parser *parser) { return parser->d_func(); }
    static const ParserPrivate *get(const Parser *parser) { return parser->d_func(); }

    QString templateName() const;
    Engine *engine() const;
    void openLibrary(TagLibraryInterface *library);
    AbstractNodeFactory *nodeFactory(const QString &name) const;
    QSharedPointer<Filter> filter(const QString &name) const;
    NodeList parse(QObject *parent, const QStringList &stopAt);
    // parse() without its out-of-memory handler, which it adds once per body.
    NodeList parseTokens(QObject *parent, const QStringList &stopAt);
    void takeBareTag(const QString &tag);
    // The nodes of one body as it is parsed: the list is made once its length is known.
    struct BodyNodes {
        QVarLengthArray<Node *, 32> nodes;
        bool containsNonText = false;
        NodeList take() const
        {
            NodeList list;
            list.reserve(nodes.size());
            for (Node *node : nodes)
                list.append(node);
            return list;
        }
    };
    void extendNodeList(BodyNodes &body, Node *node, bool isText) const;

    Q_DECLARE_PUBLIC(Parser)
    Parser *const q_ptr;

    // Tokens are consumed by moving m_next forward, so taking one is O(1)
    // whatever the list implementation does at its front.
    QList<Token> m_tokens;
    qsizetype m_next = 0;

    mutable QString m_templateName;
    mutable bool m_templateNameKnown = false;

    // Nested parse() calls in progress.
    int m_depth = 0;

    // The last error thrown with its place (", line N, name") in the message. When it surfaces from an
    // enclosing tag's factory it passes on unchanged, so that the message names the innermost place only.
    // Kept here rather than as a mark on the exception: a script tag hands errors of its body parse through
    // its script engine, which keeps their code and message and nothing else (and the position, which it
    // carries along for us).
    Error m_placedCode = NoError;
    QString m_placedMessage;
    // Throws @p e placed at @p token unless it has a position already.
    [[noreturn]] void throwPlaced(Exception e, const Token &token);
    bool isPlaced(const Exception &e) const;
    ErrorPosition positionOf(const Token &token) const;

    // The tables as the libraries handed them over, in the order they were
    // opened; a name is looked up from the last one back, so that a later
    // library's tag or filter replaces an earlier one's. Everything in them
    // is ours. Keeping the tables saves rebuilding them per compilation,
    // when a template uses a few of the many entries.
    QList<QHash<QString, AbstractNodeFactory *>> m_factoryTables;
    QList<QHash<QString, Filter *>> m_filterTables;
    // Every factory of those tables, listed as it gets the engine, so that deleting them needs no second walk
    // of the tables' mostly empty buckets.
    std::vector<AbstractNodeFactory *> m_factories;
    // The leading tables whose factories are all in m_factories.
    qsizetype m_listedFactoryTables = 0;
    // The filters handed out so far, each object once (a library may list
    // one object under several names): they live on in the expressions.
    mutable QHash<const Filter *, QSharedPointer<Filter>> m_sharedFilters;

    // The engine's policy as this compilation started.
    TemplatePolicy m_policy;

    // What tags told about their names (Parser::Scope): the paths if tags test, and for the checker what
    // bound names stand for (a null path: the tag's own value). The first scope is the template's.
    struct NameScope {
        // The tested variables themselves: their names are the paths.
        std::vector<Variable> guards;
        QHash<QString, QString> names;
    };
    std::vector<NameScope> m_nameScopes = std::vector<NameScope>(1);
    // Guards in all scopes: most expressions stand under no if.
    int m_guards = 0;
    // The names of this compilation's lookups and filters, each text once: a template names the same few
    // things again and again, and its variables keep one copy of each between them.
    TextPool m_names;
    // The template's name as its variables keep it, made with the first of them.
    QExplicitlySharedDataPointer<SharedTemplateName> m_sharedTemplateName;
    QString sharedName(const QString &name) { return m_names.shared(name); }
    QString sharedName(QStringView name) { return m_names.shared(name); }
    bool isGuarded(const NamePath &names) const;
    QString dataPath(const QStringList &names) const;

    // Set when the template is compiled for the checker: problems are recorded and parsing goes on.
    CompileRecord *m_record = nullptr;
    // Tags that failed in such a compilation, whose middle and end tags are then skipped.
    QStringList m_failedTags;
    QList<const QStringList *> m_stopStack;
    void recordProblem(const Exception &e, const Token &token);
    SourcePosition position(const Token &token) const;
};

} // namespace Quillet

ParserPrivate::~ParserPrivate()
{
    // Each object once: one may be listed under several names or replaced by
    // a later library's entry of the same name.
    const auto deleteEach = [](auto &objects) {
        std::sort(objects.begin(), objects.end());
        objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
        for (auto *object : objects)
            delete object;
    };

    // From the first table not fully listed on (out of memory, a setEngine() that threw), the tables are walked
    // now; a factory listed twice is still deleted once.
    for (qsizetype i = m_listedFactoryTables; i < m_factoryTables.size(); ++i) {
        for (AbstractNodeFactory *factory : m_factoryTables.at(i))
            m_factories.push_back(factory);
    }
    deleteEach(m_factories);

    std::vector<Filter *> filters;
    qsizetype count = 0;
    for (const auto &table : std::as_const(m_filterTables))
        count += table.size();
    filters.reserve(size_t(count));
    for (const auto &table : std::as_const(m_filterTables)) {
        for (Filter *filter : table) {
            // The shared ones go with their last expression.
            if (!m_sharedFilters.contains(filter))
                filters.push_back(filter);
        }
    }
    deleteEach(filters);
}

QString ParserPrivate::templateName() const
{
    // Asked for every expression compiled; the template is not renamed while it compiles.
    if (!m_templateNameKnown) {
        Q_Q(const Parser);
        m_templateName = q->parent() ? q->parent()->objectName() : QString();
        m_templateNameKnown = true;
    }
    return m_templateName;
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

    // Both tables owned before any factory runs, so that nothing leaks if one throws: a library may have
    // made the filters along with the factories.
    m_factoryTables.append(library->factoryTable(QString()));
    m_filterTables.append(library->filterTable(QString()));
    const QHash<QString, AbstractNodeFactory *> &factories = m_factoryTables.constLast();
    const bool listedSoFar = m_listedFactoryTables == m_factoryTables.size() - 1;
    m_factories.reserve(m_factories.size() + size_t(factories.size()));
    for (AbstractNodeFactory *factory : factories) {
        m_factories.push_back(factory);
        if (factory)
            factory->setEngine(e);
    }
    if (listedSoFar)
        ++m_listedFactoryTables;
}

AbstractNodeFactory *ParserPrivate::nodeFactory(const QString &name) const
{
    for (auto table = m_factoryTables.crbegin(); table != m_factoryTables.crend(); ++table) {
        // A null entry takes nothing's place.
        if (AbstractNodeFactory *factory = table->value(name))
            return factory;
    }
    return nullptr;
}

QSharedPointer<Filter> ParserPrivate::filter(const QString &name) const
{
    for (auto table = m_filterTables.crbegin(); table != m_filterTables.crend(); ++table) {
        if (Filter *filter = table->value(name)) {
            // Only a filter that exists is denied: a misspelt name is reported as unknown.
            m_policy.check(TemplatePolicy::Filters, name);
            QSharedPointer<Filter> &shared = m_sharedFilters[filter];
            if (!shared)
                shared.reset(filter);
            if (m_record && !m_record->filters.contains(name))
                m_record->filters.append(name);
            return shared;
        }
    }
    if (m_record && m_next > 0) {
        const_cast<ParserPrivate *>(this)->recordProblem(unknownFilterError(name), m_tokens.at(m_next - 1));
        return QSharedPointer<Filter>(new UncheckedFilter);
    }
    throw unknownFilterError(name);
}

SourcePosition ParserPrivate::position(const Token &token) const
{
    return SourcePosition{templateName(), token.lineNumber + 1, token.columnNumber};
}

void ParserPrivate::recordProblem(const Exception &e, const Token &token)
{
    // An error placed further in (a stray closing tag in a body) keeps that place.
    const ErrorPosition placed = e.position();
    const SourcePosition where = placed.isValid()
        ? SourcePosition{placed.templateName(), placed.line(), placed.column()}
        : position(token);
    m_record->problems.append(CheckedProblem{where, e.errorCode(), e.message()});
}

bool ParserPrivate::isGuarded(const NamePath &names) const
{
    if (m_guards == 0)
        return false;
    for (const NameScope &scope : m_nameScopes) {
        for (const Variable &guard : scope.guards) {
            const NamePath path = VariablePrivate::get(guard)->path();
            if (path.size <= names.size && std::equal(path.names, path.names + path.size, names.names))
                return true;
        }
    }
    return false;
}

QString ParserPrivate::dataPath(const QStringList &names) const
{
    const QString rest = names.mid(1).join(QLatin1Char('.'));
    for (auto scope = m_nameScopes.crbegin(); scope != m_nameScopes.crend(); ++scope) {
        const auto it = scope->names.constFind(names.first());
        if (it == scope->names.cend())
            continue;
        if (it->isNull())
            return QString();
        return rest.isEmpty() ? *it : *it + QLatin1Char('.') + rest;
    }
    return names.join(QLatin1Char('.'));
}

ErrorPosition ParserPrivate::positionOf(const Token &token) const
{
    return ErrorPosition(templateName(), token.lineNumber + 1, token.columnNumber);
}

void ParserPrivate::throwPlaced(Exception e, const Token &token)
{
    if (!e.position().isValid())
        e.setPosition(positionOf(token));
    m_placedCode = e.errorCode();
    m_placedMessage = e.message();
    throw e;
}

bool ParserPrivate::isPlaced(const Exception &e) const
{
    return e.errorCode() == m_placedCode && e.message() == m_placedMessage;
}

void ParserPrivate::extendNodeList(BodyNodes &body, Node *node, bool isText) const
{
    if (node->mustBeFirst() && body.containsNonText)
        throw appearedTwiceError(node->metaObject()->className());
    body.containsNonText = body.containsNonText || !isText;
    body.nodes.append(node);
}

NodeList ParserPrivate::parse(QObject *parent, const QStringList &stopAt)
{
    try {
        return parseTokens(parent, stopAt);
    } catch (const std::bad_alloc &) {
        // The allocation that failed was never made, so the message has room.
        const Token current = m_next > 0 ? m_tokens.at(m_next - 1) : Token();
        throwPlaced(locatedError(Exception(OutOfMemoryError, QStringLiteral("Out of memory while compiling")),
                                 current.lineNumber, templateName()),
                    current);
    }
}

NodeList ParserPrivate::parseTokens(QObject *parent, const QStringList &stopAt)
{
    Q_Q(Parser);
    if (m_depth > maxNestingDepth) {
        const Token opening = m_next > 0 ? m_tokens.at(m_next - 1) : Token();
        throwPlaced(tooDeepError(opening.lineNumber, templateName()), opening);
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
    // What the bodies being parsed stop at, for the checker's recovery from a misplaced closing tag.
    m_stopStack.append(&stopAt);
    const auto popStops = qScopeGuard([this] { m_stopStack.removeLast(); });

    BodyNodes body;

    while (m_next < m_tokens.size()) {
        const Token token = m_tokens.at(m_next++);

        if (token.tokenType == TextToken) {
            // Text holds no error of its own, but a limit can stop the render in it.
            Node *node = new TextNode(token.content, parent);
            node->setSourcePosition(token.lineNumber + 1, token.columnNumber);
            extendNodeList(body, node, true);
            continue;
        }

        if (token.tokenType == VariableToken) {
            if (token.content.isEmpty()) {
                // The text after the tag shows where it is; nothing follows a
                // final tag under smart trim, and then nothing is shown.
                if (m_record) {
                    const QString next = m_next < m_tokens.size() ? m_tokens.at(m_next).content : QString();
                    recordProblem(emptyVariableError(next, token.lineNumber, templateName()), token);
                    continue;
                }
                const QString next = m_next < m_tokens.size() ? m_tokens.at(m_next++).content : QString();
                throwPlaced(emptyVariableError(next, token.lineNumber, templateName()), token);
            }
            // The node copies the expression from the one made here, without a default-made one to assign to.
            Node *node = nullptr;
            try {
                node = new VariableNode(FilterExpression(token.content, q), parent);
            } catch (const Exception &e) {
                if (m_record) {
                    recordProblem(e, token);
                    continue;
                }
                throwPlaced(locatedError(e, token.lineNumber, templateName()), token);
            }
            node->setSourcePosition(token.lineNumber + 1, token.columnNumber);
            extendNodeList(body, node, false);
            continue;
        }

        const QString command = commandOf(token.content);
        if (stopAt.contains(command)) {
            // The caller reads which closing tag stopped the body.
            --m_next;
            return body.take();
        }
        if (command.isEmpty()) {
            if (m_record) {
                recordProblem(emptyBlockTagError(token.content, token.lineNumber, templateName()), token);
                continue;
            }
            throwPlaced(emptyBlockTagError(token.content, token.lineNumber, templateName()), token);
        }

        AbstractNodeFactory *factory = nodeFactory(command);
        if (!factory && m_record) {
            // The body of a tag that failed is checked as if it stood alone; its middle and end tags go.
            if (!m_failedTags.isEmpty() && isMiddleTag(command))
                continue;
            if (command.startsWith(QLatin1String("end")) && m_failedTags.removeOne(command.mid(3)))
                continue;
            try {
                q->invalidBlockTag(token, command, stopAt);
            } catch (const Exception &e) {
                recordProblem(e, token);
            }
            // The closing tag of an enclosing body ends the tags left open inside it, as if they were closed.
            for (qsizetype level = m_stopStack.size() - 2; level >= 0; --level) {
                if (m_stopStack.at(level)->contains(command)) {
                    --m_next;
                    throw UnwindToStop(command);
                }
            }
            if (!command.startsWith(QLatin1String("end")))
                m_failedTags.append(command);
            continue;
        }
        if (!factory)
            q->invalidBlockTag(token, command, stopAt);
        if (m_record && !m_record->tags.contains(command))
            m_record->tags.append(command);

        Node *node = nullptr;
        try {
            m_policy.check(TemplatePolicy::Tags, command);
            node = factory->getNode(token.content, q);
        } catch (Exception &e) {
            if (const auto *unwind = dynamic_cast<const UnwindToStop *>(&e)) {
                if (stopAt.contains(unwind->command))
                    return body.take();
                throw;
            }
            if (m_record) {
                recordProblem(e, token);
                m_failedTags.append(command);
                continue;
            }
            // Nothing else compiled here lies outside this template: a position elsewhere is in a script
            // library, which this tag loaded or ran.
            const ErrorPosition position = e.position();
            if (position.isValid() && position.chain().isEmpty() && position.templateName() != templateName()) {
                e.appendPositionStep(command == QLatin1String("load") ? ErrorPosition::LoadedBy : ErrorPosition::CalledFrom,
                                     templateName(), token.lineNumber + 1, token.columnNumber);
            }
            if (isPlaced(e))
                throw;
            throwPlaced(locatedError(e, token.lineNumber, templateName()), token);
        }
        if (!node)
            throwPlaced(nullNodeError(command, token.lineNumber, templateName()), token);
        node->setSourcePosition(token.lineNumber + 1, token.columnNumber);
        node->setParent(parent);
        extendNodeList(body, node, qobject_cast<TextNode *>(node) != nullptr);
    }

    if (!stopAt.isEmpty())
        throw unclosedTagError(templateName(), stopAt);
    return body.take();
}

// Takes the closing tag @p tag that a body parse stopped at: "{% endif x %}" is a mistake worth reporting.
void ParserPrivate::takeBareTag(const QString &tag)
{
    const Token token = m_tokens.at(m_next++);
    if (token.content != tag) {
        // The closing tag is at fault, not the tag it closes.
        Exception e = closingTagArgumentsError(tag, token.content);
        e.setPosition(positionOf(token));
        throw e;
    }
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
        d->m_policy = e->templatePolicy();
        // A compilation for the checker; templates it compiles on the way are compiled as usual.
        EnginePrivate *engine = EnginePrivate::get(e);
        // Written only while the checker asks (under the engine's lock), so other compilations merely read it.
        if (engine->m_record) {
            d->m_record = std::exchange(engine->m_record, nullptr);
            d->m_record->compiled = true;
        }
        e->loadDefaultLibraries();
        const QStringList names = e->defaultLibraries();
        for (const QString &name : names) {
            if (TagLibraryInterface *library = e->loadLibrary(name)) {
                d->openLibrary(library);
                if (d->m_record)
                    d->m_record->libraries.append(name);
            }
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

NodeList Parser::parseBody(Node *parent, const QString &endTag)
{
    Q_D(Parser);
    const NodeList body = d->parse(parent, QStringList{endTag});
    d->takeBareTag(endTag);
    return body;
}

Parser::Bodies Parser::parseBodies(Node *parent, const QString &middleTag, const QString &endTag)
{
    Q_D(Parser);
    Bodies bodies;
    bodies.main = d->parse(parent, QStringList{middleTag, endTag});
    if (commandOf(d->m_tokens.at(d->m_next).content) == middleTag) {
        d->takeBareTag(middleTag);
        bodies.alternative = d->parse(parent, QStringList{endTag});
    }
    d->takeBareTag(endTag);
    return bodies;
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
    return d->filter(name);
}

void Parser::loadLib(const QString &name)
{
    Q_D(Parser);
    Engine *e = d->engine();
    // Checked before the engine loads anything: loading a plug-in runs its code. The default libraries are
    // open already, and the application chose them.
    if (!e->defaultLibraries().contains(name))
        d->m_policy.check(TemplatePolicy::Libraries, name);
    if (TagLibraryInterface *library = e->loadLibrary(name)) {
        d->openLibrary(library);
        if (d->m_record && !d->m_record->libraries.contains(name))
            d->m_record->libraries.append(name);
    }
}

const TemplatePolicy &Parser::templatePolicy() const
{
    Q_D(const Parser);
    return d->m_policy;
}

ErrorPosition Parser::tokenPosition(const Token &token) const
{
    Q_D(const Parser);
    return d->positionOf(token);
}

Parser::Scope::Scope(Parser *parser)
    : m_parser(parser)
{
    parser->d_func()->m_nameScopes.emplace_back();
}

Parser::Scope::~Scope()
{
    ParserPrivate *d = m_parser->d_func();
    if (d->m_nameScopes.size() > 1) {
        d->m_guards -= int(d->m_nameScopes.back().guards.size());
        d->m_nameScopes.pop_back();
    }
}

void Parser::markTested(const FilterExpression &test, bool guardsScope)
{
    Q_D(Parser);
    for (const Variable &variable : variablesOf(test)) {
        VariablePrivate *v = VariablePrivate::mutableGet(variable);
        if (!v)
            continue;
        v->m_undefinedExpected = true;
        if (guardsScope && v->hasLookups()) {
            d->m_nameScopes.back().guards.push_back(variable);
            ++d->m_guards;
        }
    }
}

void Parser::bindName(const QString &name, const FilterExpression &source, NameBinding binding)
{
    Q_D(Parser);
    // Names matter to the checker alone.
    if (!d->m_record)
        return;
    // Only what the checker follows: a value through filters is not the data it came from, while items
    // keep their shape through the usual sorting and slicing filters.
    QString path;
    const QStringList names = source.variable().lookups();
    if (!names.isEmpty() && (binding == BindsItems || source.filters().isEmpty())) {
        path = d->dataPath(names);
        if (!path.isNull() && binding == BindsItems)
            path += QLatin1String("[]");
    }
    d->m_nameScopes.back().names.insert(name, path);
}

void Parser::useTemplate(const FilterExpression &name)
{
    Q_D(Parser);
    if (!d->m_record || !name.filters().isEmpty() || name.variable().isLocalized())
        return;
    const QVariant literal = name.variable().literal();
    if (!isSafeString(literal))
        return;
    CheckedReference reference;
    reference.name = getSafeString(literal).string();
    reference.position = currentPosition(this);
    for (const auto &scope : d->m_nameScopes) {
        for (auto it = scope.names.cbegin(); it != scope.names.cend(); ++it)
            reference.aliases.insert(it.key(), it.value());
    }
    d->m_record->references.append(reference);
}

namespace Quillet
{

SourcePosition currentPosition(const Parser *parser)
{
    if (!parser)
        return {};
    const ParserPrivate *d = ParserPrivate::get(parser);
    if (d->m_next == 0)
        return SourcePosition{d->templateName(), 0, 0};
    return d->position(d->m_tokens.at(d->m_next - 1));
}

QString sharedName(Parser *parser, const QString &name)
{
    return parser ? ParserPrivate::get(parser)->sharedName(name) : name;
}

QString sharedName(Parser *parser, QStringView name)
{
    return parser ? ParserPrivate::get(parser)->sharedName(name) : name.toString();
}

void prepareLookups(Parser *parser, const Variable &variable, bool fallback)
{
    VariablePrivate *v = VariablePrivate::mutableGet(variable);
    if (!v || !v->hasLookups())
        return;
    const SourcePosition where = currentPosition(parser);
    v->m_line = where.line;
    v->m_column = where.column;
    if (!parser)
        return;
    ParserPrivate *d = ParserPrivate::get(parser);
    if (!d->m_sharedTemplateName) {
        d->m_sharedTemplateName = new SharedTemplateName;
        d->m_sharedTemplateName->name = where.templateName;
    }
    v->m_templateName = d->m_sharedTemplateName;
    if (fallback || d->isGuarded(v->path()))
        v->m_undefinedExpected = true;
    if (d->m_record) {
        const QString path = d->dataPath(v->lookups());
        if (!path.isNull())
            d->m_record->reads.append(CheckedRead{path, variable, where});
    }
}

} // namespace Quillet

void Parser::invalidBlockTag(const Token &token, const QString &command, const QStringList &stopAt)
{
    Q_D(Parser);
    Exception e = stopAt.isEmpty() ? unknownTagError(token.lineNumber, command)
                                   : unexpectedTagError(token.lineNumber, command, stopAt);
    // A stray closing tag is the fault, whatever the tag around it.
    e.setPosition(d->positionOf(token));
    throw e;
}
