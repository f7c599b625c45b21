// quillet-example: prints the tokens of a template file, one per line (type, line, content).
#include "core/lexer_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>

using namespace Quillet;

namespace
{

// Reads a template file as UTF-8, runs the lexer over it and writes each token as three fields
// separated by tabs. Token types without a name here appear as their number, so no token is
// dropped. Content is quoted and escaped first, which keeps a token with line breaks or tabs on
// one line with three fields. Wrong usage exits with 2, an unreadable file with 1.
QString typeName(int tokenType)
{
    switch (tokenType) {
    case TextToken:
        return QStringLiteral("text");
    case VariableToken:
        return QStringLiteral("variable");
    case BlockToken:
        return QStringLiteral("block");
    }
    return QString::number(tokenType);
}

// Content on one line: line breaks, tabs and backslashes written as escapes.
QString quoted(const QString &content)
{
    QString result;
    // Two extra for the quotes; each escape adds one more character, and the string then grows as
    // needed.
    result.reserve(content.size() + 2);
    result += QLatin1Char('"');
    for (const QChar c : content) {
        if (c == u'\n')
            result += QLatin1String("\\n");
        else if (c == u'\t')
            result += QLatin1String("\\t");
        else if (c == u'\r')
            result += QLatin1String("\\r");
        else if (c == u'\\' || c == u'"')
            result += QLatin1Char('\\') + QString(c);
        else
            result += c;
    }
    result += QLatin1Char('"');
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList arguments = app.arguments().mid(1);
    // The option may stand before or after the file name, since it is taken out before the
    // remaining arguments are counted.
    const bool smartTrim = arguments.removeAll(QStringLiteral("--smart-trim")) > 0;
    if (arguments.size() != 1) {
        err << "usage: quillet-example [--smart-trim] <template file>\n";
        return 2;
    }

    QFile file(arguments.first());
    if (!file.open(QIODevice::ReadOnly)) {
        err << "quillet-example: cannot read " << arguments.first() << ": " << file.errorString() << "\n";
        return 1;
    }
    const QString text = QString::fromUtf8(file.readAll());

    Lexer lexer(text);
    const QList<Token> tokens = lexer.tokenize(smartTrim);
    for (const Token &token : tokens)
        out << typeName(token.tokenType) << '\t' << token.lineNumber << '\t' << quoted(token.content) << '\n';
    return 0;
}
