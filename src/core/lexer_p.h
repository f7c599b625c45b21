// Lexer: cuts template text into text, variable and block tokens.
#ifndef QUILLET_LEXER_P_H
#define QUILLET_LEXER_P_H

#include "quillet_global_p.h"

#include <quillet/token.h>

#include <QtCore/QList>
#include <QtCore/QString>

namespace Quillet
{

/// One run over one template text. Comments are dropped; broken tag syntax
/// ends up as text, so tokenize() never fails. With smart trim, a tag alone
/// on its line also takes the line break and indentation in front of it.
/// After a block tag "verbatim" or "verbatim name", nothing is cut until the
/// block tag "endverbatim" or "endverbatim name": the text in between, tags
/// and comments included, comes out as it was written, in text tokens.
/// A '-' just inside a tag's opener or closer ({%- -%}, {{- -}}, {#- -#})
/// removes the white space before or after the tag; in a variable tag it
/// must be set apart from the expression by white space.
class QUILLET_AUTOTEST_EXPORT Lexer
{
public:
    explicit Lexer(const QString &templateString);
    ~Lexer();

    /// Tokenizes the whole text from the start; may be called again.
    QList<Token> tokenize(bool smartTrim);

private:
    // The actions of the state machine; m_position is the index of the
    // character being processed (the text length at end of input).
    void clearMarkers();
    void markStartSyntax();
    void markEndSyntax();
    void markNewline();
    void finalizeToken();
    void finalizeTokenWithTrimmedWhitespace();
    void finalizeToken(qsizetype nextPosition, bool processSyntax);
    bool closesVerbatim() const;
    QStringView tagInner() const;
    int columnAt(qsizetype position);
    void cutText(Token &text, qsizetype start, qsizetype end);
    void fillTexts();

    QString m_templateString;
    QList<Token> m_tokens;
    // The text tokens still to be filled: their index in m_tokens and their range of the template text. The
    // texts are copied into one block when the run ends.
    struct TextRange {
        qsizetype token;
        qsizetype start;
        qsizetype length;
    };
    QList<TextRange> m_textRanges;
    int m_lineCount = 0;
    qsizetype m_position = 0;
    qsizetype m_textStart = 0;
    qsizetype m_startSyntaxPosition = -1;
    qsizetype m_endSyntaxPosition = -1;
    qsizetype m_newlinePosition = -1;
    // Columns are counted forward from the last one asked for on the same line, so a line with many tags is
    // read once.
    qsizetype m_lineStart = 0;
    qsizetype m_columnIndex = 0;
    qsizetype m_lowSurrogates = 0; // on the current line, before m_columnIndex
    // Inside a verbatim body: the content of the tag that ends it ("endverbatim" or "endverbatim name").
    QString m_verbatimEnd;
    // The last tag ended in a white-space marker: the text after it loses its leading white space.
    bool m_trimNextText = false;
};

} // namespace Quillet

#endif
