// Token: one record of the lexer's output (text, variable tag or block tag).
#ifndef QUILLET_TOKEN_H
#define QUILLET_TOKEN_H

#include <quillet/quillet_export.h>

#include <QtCore/QString>

namespace Quillet
{

/// The kinds of token the lexer produces.
enum TokenType {
    TextToken = 0,     ///< literal text
    VariableToken = 1, ///< the inside of {{ ... }}
    BlockToken = 2     ///< the inside of {% ... %}
};

/// One token cut from template text.
struct QUILLET_EXPORT Token {
    int tokenType = TextToken; ///< a TokenType value
    int lineNumber = 0;        ///< 0-based line on which the token was cut
    QString content;           ///< raw text, or the trimmed inside of a tag
    /// 1-based column, in code points, of the tag's opening brace; for a text
    /// token that of the tag that ends it (or of the end of input), so that it
    /// goes with lineNumber. Last, so that {type, line, content} still works.
    int columnNumber = 1;
};

} // namespace Quillet

#endif
