// Parser: turns the token list of one template into nodes, and serves the tag factories while they do so.
#ifndef QUILLET_PARSER_H
#define QUILLET_PARSER_H

#include <quillet/node.h>
#include <quillet/quillet_export.h>
#include <quillet/token.h>

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSharedPointer>
#include <QtCore/QStringList>

namespace Quillet
{

class Filter;
class TemplateImpl;
class TemplatePolicy;
class ParserPrivate;

/// Compiles the tokens of one template. Its QObject parent must be the
/// TemplateImpl being compiled: the parser reaches the engine through it and
/// names it in messages. Every failure is thrown as an Exception.
class QUILLET_EXPORT Parser : public QObject
{
    Q_OBJECT
public:
    /// Takes in the tags and filters of the engine's default libraries.
    /// Throws when one of them cannot be found, or when the parent has no
    /// live engine.
    Parser(const QList<Token> &tokenList, QObject *parent);

    /// Deletes the node factories it took in.
    ~Parser() override;

    /// Builds nodes with @p parent as their QObject parent until the tokens
    /// end or a block tag whose first word is in @p stopAt is met; that tag
    /// is left at the front of the stream.
    NodeList parse(Node *parent, const QStringList &stopAt = QStringList());
    NodeList parse(TemplateImpl *parent, const QStringList &stopAt = QStringList());
    NodeList parse(Node *parent, const QString &stopAt);

    /// The bodies of a block tag with an optional middle tag, as in
    /// "for … empty … endfor" or "ifequal … else … endifequal".
    struct Bodies {
        /// Up to the middle tag, or up to the end tag when there is none.
        NodeList main;
        /// From the middle tag to the end tag; empty without a middle tag.
        NodeList alternative;
    };

    /// Parses the body of a block tag up to @p endTag and takes that closing
    /// tag. Throws UnclosedBlockTagError when the tokens end first, and
    /// TagSyntaxError when the closing tag has arguments
    /// ("'endrepeat' tag takes no arguments: endrepeat x").
    NodeList parseBody(Node *parent, const QString &endTag);
    /// The same for a tag whose body may be split by @p middleTag, which
    /// takes no arguments either.
    Bodies parseBodies(Node *parent, const QString &middleTag, const QString &endTag);

    /// Discards tokens up to and including the block tag whose whole content is @p tag.
    void skipPast(const QString &tag);

    /// Whether any token is left in the stream.
    bool hasNextToken() const;

    /// Removes and returns the first token; an empty TextToken when there is none.
    Token takeNextToken();

    /// Removes the first token, if any.
    void removeNextToken();

    /// Puts @p token back at the front of the stream.
    void prependToken(const Token &token);

    /// The filter registered under @p name; throws UnknownFilterError otherwise.
    QSharedPointer<Filter> getFilter(const QString &name) const;

    /// Loads one more tag library and takes in its tags and filters. Throws PolicyError when the engine's
    /// template policy denies it.
    void loadLib(const QString &name);

    /// The engine's template policy as this compilation started. The parser checks tags, filters and
    /// libraries against it; a tag that loads templates checks TemplatePolicy::checkTemplateLoads().
    const TemplatePolicy &templatePolicy() const;

    /// Where @p token is in the template being compiled, for an exception a
    /// tag throws about a token other than its own (its closing tag).
    ErrorPosition tokenPosition(const Token &token) const;

    /// @name What a tag's expressions and names stand for
    /// A tag may tell the parser, while its factory runs, how its expressions
    /// and the names it binds relate to the data. The undefined-lookup policy
    /// and Engine::checkTemplate() use what it tells. A tag that tells
    /// nothing still has every expression it makes counted as a read of the
    /// data, and the names it binds are taken for data names.
    /// @code
    /// // {% repeat n as i %} … {% endrepeat %}
    /// FilterExpression count(words.at(1), p);
    /// Parser::Scope scope(p);          // what is bound below lasts for the body
    /// p->bindName(words.at(3));        // i is the tag's own value, not data
    /// node->setBody(p->parseBody(node, QStringLiteral("endrepeat")));
    /// @endcode
    /// @{

    /// How a name a tag binds relates to the expression it comes from.
    enum NameBinding {
        BindsValue, ///< the name holds the expression's value (with)
        BindsItems  ///< the name holds each item of the expression's value in turn (for)
    };

    /// A scope for names and tests, opened for the body a tag is about to
    /// parse: opened when it is created, closed when it is destroyed. Names
    /// bound and tests marked outside any such scope last for the rest of the
    /// body the tag stands in.
    class QUILLET_EXPORT Scope
    {
    public:
        explicit Scope(Parser *parser);
        ~Scope();

    private:
        Q_DISABLE_COPY_MOVE(Scope)
        Parser *const m_parser;
    };

    /// Marks @p test as a test of whether its value is there (an operand of
    /// if or firstof): a lookup in it that finds nothing is expected. With
    /// @p guardsScope, inside the innermost Scope lookups of the paths
    /// @p test reads, and of anything under them, are expected as well.
    void markTested(const FilterExpression &test, bool guardsScope = false);

    /// Binds @p name in the innermost Scope: to @p source's value or to each
    /// of its items, as @p binding says. With an invalid @p source the name
    /// holds a value the tag makes itself (a counter, a grouped list), which
    /// no data provides.
    void bindName(const QString &name, const FilterExpression &source = FilterExpression(),
                  NameBinding binding = BindsValue);

    /// Records that the tag renders the template named by @p name (include,
    /// extends); a constant name is followed by the template checker.
    void useTemplate(const FilterExpression &name);
    /// @}

    /// Throws InvalidBlockTagError for @p command, naming what @p stopAt expected.
    [[noreturn]] void invalidBlockTag(const Token &token, const QString &command, const QStringList &stopAt);

private:
    Q_DECLARE_PRIVATE(Parser)
    ParserPrivate *const d_ptr;
};

} // namespace Quillet

#endif
