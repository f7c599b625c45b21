// Helpers shared by the standard tag libraries: syntax-error messages, name checks and rendering into a string.
#ifndef QUILLET_PLUGINS_TAGUTILS_H
#define QUILLET_PLUGINS_TAGUTILS_H

#include <quillet/context.h>
#include <quillet/exception.h>
#include <quillet/filterexpression.h>
#include <quillet/node.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/safestring.h>
#include <quillet/util.h>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>
#include <QtCore/QVarLengthArray>

#include "wordsplit.h"

namespace TagUtils
{

// Every syntax message of the standard tags is built here, so that the wording lives in one place.

// "'for' statements should use the form 'for x in y': for x y"
inline Quillet::Exception formError(const QString &tag, const QString &form, const QString &content)
{
    return Quillet::Exception(Quillet::TagSyntaxError,
                              QStringLiteral("'%1' statements should use the form '%2': %3").arg(tag, form, content));
}

// A tag that got an argument it does not know.
inline Quillet::Exception argumentError(const QString &tag, const QString &problem, const QString &content)
{
    return Quillet::Exception(Quillet::TagSyntaxError, QStringLiteral("'%1' tag %2: %3").arg(tag, problem, content));
}

// The closing tag a body parse stopped at: its first word, or the whole content when it has no arguments.
inline QString command(const Quillet::Token &token)
{
    // What section(" ", 0, 0) gives, without splitting the whole text; a bare tag shares the token's text.
    return token.content.left(token.content.indexOf(QLatin1Char(' ')));
}

// The items of AbstractNodeFactory::smartSplit() as views into @p text, for a tag that copies only the items it
// keeps: found by the same rule (wordsplit.h).
using Words = QVarLengthArray<QStringView, 16>;

inline Words splitWords(QStringView text)
{
    const char16_t *const data = text.utf16();
    const qsizetype size = text.size();
    Words words;
    for (qsizetype pos = 0; pos < size;) {
        if (Quillet::WordSplit::isSplitSpace(data[pos])) {
            ++pos;
            continue;
        }
        const qsizetype end = Quillet::WordSplit::itemEnd(data, pos, size);
        words.append(text.mid(pos, end - pos));
        pos = end;
    }
    return words;
}

// A closing tag must not carry arguments: "{% endif x %}" is a mistake worth reporting. Bodies that end at one
// end tag, with at most one middle tag, are checked by Parser::parseBody() and parseBodies(); this is for the rest.
inline void requireBareClosingTag(const Quillet::Token &token, const QString &tag, const Quillet::Parser *p)
{
    if (token.content != command(token)) {
        Quillet::Exception e = argumentError(tag, QStringLiteral("takes no arguments"), token.content);
        e.setPosition(p->tokenPosition(token));
        throw e;
    }
}

// Whether a tag may bind @p name in the context: letters, digits and underscores, not starting with a digit or
// an underscore, so that a variable can read it back.
inline bool isVariableName(QStringView name)
{
    if (name.isEmpty() || name.at(0) == QLatin1Char('_') || name.at(0).isDigit())
        return false;
    for (const QChar ch : name) {
        if (!ch.isLetterOrNumber() && ch != QLatin1Char('_'))
            return false;
    }
    return true;
}

// Renders @p nodes into a string through a stream of the same kind as @p stream, so custom escaping applies.
inline QString renderToString(const Quillet::NodeList &nodes, Quillet::OutputStream *stream, Quillet::Context *c)
{
    QString out;
    QTextStream textStream(&out);
    const QSharedPointer<Quillet::OutputStream> inner = stream->clone(&textStream);
    nodes.render(inner.data(), c);
    textStream.flush();
    return out;
}

// What @p expression resolves to in every context when it is a literal without filters (a localized one depends on
// the context's localizer): an operand a tag need not resolve again at every render. Invalid for anything else; a
// literal is a number or a text, never invalid.
inline QVariant constantValue(const Quillet::FilterExpression &expression)
{
    if (!expression.filters().isEmpty())
        return QVariant();
    const Quillet::Variable variable = expression.variable();
    if (!variable.isConstant() || variable.isLocalized())
        return QVariant();
    return variable.resolve(nullptr);
}

// The text of a value whose type has a plain text form; SafeString values are unwrapped.
inline QString plainText(const QVariant &value)
{
    return Quillet::getSafeString(value).string();
}

} // namespace TagUtils

#endif
