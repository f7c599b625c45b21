// Exception and the error codes of template compilation and rendering.
#ifndef QUILLET_EXCEPTION_H
#define QUILLET_EXCEPTION_H

#include <quillet/errorposition.h>
#include <quillet/quillet_export.h>

#include <QtCore/QString>

namespace Quillet
{

/// Error codes recorded on a template and carried by Exception.
enum Error {
    NoError = 0,
    EmptyVariableError = 1,
    EmptyBlockTagError = 2,
    InvalidBlockTagError = 3,
    UnclosedBlockTagError = 4,
    UnknownFilterError = 5,
    TagSyntaxError = 6,
    /// A budget of RenderLimits was passed; the output written so far stays.
    RenderLimitError = 7,
    /// Memory ran out while compiling or rendering; the engine stays usable.
    OutOfMemoryError = 8,
    /// A lookup found nothing in a render with UndefinedLookupPolicy::Strict.
    UndefinedVariableError = 9,
    /// A script tag or filter ran on a thread other than its script engine's.
    ThreadAffinityError = 10,
    /// The engine's TemplatePolicy denied a library, tag, filter or template load.
    PolicyError = 11
};

/// The error thrown while compiling or rendering; caught by the template,
/// which records its code, message and position.
class QUILLET_EXPORT Exception
{
public:
    Exception(Error errorCode, const QString &message)
        : m_errorCode(errorCode)
        , m_message(message)
    {
    }
    virtual ~Exception() throw() { }

    Error errorCode() const { return static_cast<Error>(m_errorCode); }
    QString message() const { return m_message; }

    /// The tag or variable that holds the error, once the parser or the
    /// render has placed it; invalid before.
    ErrorPosition position() const { return m_position; }
    void setPosition(const ErrorPosition &position) { m_position = position; }
    /// Adds the next template of the chain that led to the error.
    void appendPositionStep(ErrorPosition::StepKind kind, const QString &templateName, int line, int column)
    {
        m_position.appendStep(kind, templateName, line, column);
    }

private:
    int m_errorCode;
    QString m_message;
    ErrorPosition m_position;
};

} // namespace Quillet

#endif
