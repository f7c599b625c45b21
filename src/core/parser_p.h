// What the parser knows about the tag or variable being compiled, for the library's own expressions.
#ifndef QUILLET_PARSER_P_H
#define QUILLET_PARSER_P_H

#include <quillet/exception.h>
#include <quillet/variable.h>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Quillet
{

class Parser;

// Where a tag or variable is written: line and column count from 1; 0 is not known.
struct SourcePosition {
    QString templateName;
    int line = 0;
    int column = 0;
};

// One variable of a template compiled for the checker, with its path through the aliases of for and with.
struct CheckedRead {
    QString path;
    Variable variable;
    SourcePosition position;
};

struct CheckedReference {
    QString name;
    SourcePosition position;
    // Names bound where the template is used: name -> path it stands for (null: the tag's own value).
    QHash<QString, QString> aliases;
};

struct CheckedProblem {
    SourcePosition position;
    Error code = NoError;
    QString message;
};

// What one compilation for the checker collects; the parser of that compilation fills it.
struct CompileRecord {
    bool compiled = false;
    QList<CheckedRead> reads;
    QList<CheckedReference> references;
    QList<CheckedProblem> problems;
    QStringList libraries;
    QStringList tags;
    QStringList filters;
};

// The position of the tag or variable @p parser is compiling; empty without a parser.
SourcePosition currentPosition(const Parser *parser);

// @p name, sharing the text of the equal name that @p parser saw first in this compilation.
QString sharedName(Parser *parser, const QString &name);
// The same for a part of a longer text, copied only when the compilation has not seen it (always without a parser).
QString sharedName(Parser *parser, QStringView name);

// Prepares the lookups of a variable made by @p parser (whose names it shares already): its position, and
// whether a lookup that finds nothing is expected there (a path an enclosing if tests, or @p fallback). Records it
// for the checker.
void prepareLookups(Parser *parser, const Variable &variable, bool fallback);

} // namespace Quillet

#endif
