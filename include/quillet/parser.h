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

    /// Throws InvalidBlockTagError for @p command, naming what @p stopAt expected.
    [[noreturn]] void invalidBlockTag(const Token &token, const QString &command, const QStringList &stopAt);

private:
    Q_DECLARE_PRIVATE(Parser)
    ParserPrivate *const d_ptr;
};

} // namespace Quillet

#endif
