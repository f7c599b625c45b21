// The verbatim tag: parsing; the body is collected from the text tokens the lexer left uncut.
#include "verbatimtag.h"

#include "tagutils.h"

#include <quillet/parser.h>
#include <quillet/token.h>

using namespace Quillet;

Node *VerbatimNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList words = smartSplit(tagContent);
    if (words.size() > 2 || (words.size() == 2 && !TagUtils::isVariableName(words.at(1))))
        throw TagUtils::formError(QStringLiteral("verbatim"), QStringLiteral("verbatim [name]"), tagContent);
    const QString endTag = words.size() == 2 ? QStringLiteral("endverbatim ") + words.at(1)
                                             : QStringLiteral("endverbatim");

    QString body;
    while (p->hasNextToken()) {
        const Token token = p->takeNextToken();
        if (token.tokenType == BlockToken && token.content.simplified() == endTag)
            return new TextNode(body, p);
        // Tag tokens only come from token lists made without the lexer; they are written back in their
        // delimiters, their inner spacing as the token has it.
        if (token.tokenType == BlockToken)
            body += QStringLiteral("{% ") + token.content + QStringLiteral(" %}");
        else if (token.tokenType == VariableToken)
            body += QStringLiteral("{{ ") + token.content + QStringLiteral(" }}");
        else
            body += token.content;
    }
    throw Exception(UnclosedBlockTagError, QStringLiteral("No closing tag found for %1").arg(endTag));
}
