// Variable: one operand of a filter expression, a constant or a chain of lookups.
#ifndef QUILLET_VARIABLE_H
#define QUILLET_VARIABLE_H

#include <quillet/quillet_export.h>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace Quillet
{

class Context;
class VariablePrivate;

/// The text of an operand, parsed once: an int, a double, a quoted string
/// literal (safe), or dotted names looked up at render time. A leading
/// "_(" asks for the value to be passed through the context's localizer;
/// the first name "Qt" reaches the enumerations of Qt's namespace.
class QUILLET_EXPORT Variable
{
public:
    /// An empty, invalid variable.
    Variable();
    /// Parses @p var; throws Exception (TagSyntaxError) for a trailing dot
    /// or a name that starts with an underscore.
    explicit Variable(const QString &var);
    Variable(const Variable &other);
    ~Variable();
    Variable &operator=(const Variable &other);

    /// Whether the text given to the constructor is not empty.
    bool isValid() const;
    /// Whether the text is a number or a string literal.
    bool isConstant() const;
    bool isTrue(Context *c) const;

    /// The value in @p c, or an invalid QVariant; never throws.
    QVariant resolve(Context *c) const;

    bool isLocalized() const;
    /// The constant (an int, a double or a safe string), or invalid for lookups.
    QVariant literal() const;
    /// The dotted names looked up at render time; empty for a constant.
    QStringList lookups() const;

private:
    Q_DECLARE_PRIVATE(Variable)
    VariablePrivate *d_ptr;
};

} // namespace Quillet

#endif
