// ErrorPosition: where in which template an error was found, and the templates that led there.
#ifndef QUILLET_ERRORPOSITION_H
#define QUILLET_ERRORPOSITION_H

#include <quillet/quillet_export.h>

#include <QtCore/QList>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>

namespace Quillet
{

class ErrorPositionData;

/// The place of the tag or variable that holds an error: the template's
/// name, a 1-based line and a 1-based column counted in Unicode code points
/// (a tab counts one), and the chain of templates whose include or extends
/// tag led there, nearest first. An error in a script library is placed in
/// its file (with column 0 when the script engine does not tell it), and the
/// template's tag that loaded or ran it is the first step. An implicitly
/// shared value; a default-made one is invalid and stands for "no position".
class QUILLET_EXPORT ErrorPosition
{
public:
    /// How a template of the chain reached the one before it.
    enum StepKind {
        IncludedFrom, ///< an include tag in that template
        ExtendedBy,   ///< that template extends the one before it
        LoadedBy,     ///< a load tag there loaded the script library before it
        CalledFrom    ///< a tag there ran the script library's code before it
    };

    /// One template of the chain and the position of its tag.
    struct Step {
        StepKind kind = IncludedFrom;
        QString templateName;
        int line = 0;
        int column = 0;

        /// "included from page.html:3:5", "extended by child.html:1:1", …
        QString toString() const;

        friend bool operator==(const Step &a, const Step &b)
        {
            return a.kind == b.kind && a.templateName == b.templateName && a.line == b.line && a.column == b.column;
        }
    };

    ErrorPosition();
    ErrorPosition(const QString &templateName, int line, int column);
    ErrorPosition(const ErrorPosition &other);
    ErrorPosition(ErrorPosition &&other) noexcept;
    ErrorPosition &operator=(const ErrorPosition &other);
    ErrorPosition &operator=(ErrorPosition &&other) noexcept;
    ~ErrorPosition();

    /// Whether a position was set (its line is at least 1).
    bool isValid() const;

    QString templateName() const;
    int line() const;
    int column() const;

    /// The templates that led to this one, nearest first.
    QList<Step> chain() const;
    /// Adds the next step outwards.
    void appendStep(StepKind kind, const QString &templateName, int line, int column);

    /// "name:line:column" ("name:line" without a column), or an empty string
    /// when invalid.
    QString toString() const;

private:
    QSharedDataPointer<ErrorPositionData> d;
};

QUILLET_EXPORT bool operator==(const ErrorPosition &a, const ErrorPosition &b);
inline bool operator!=(const ErrorPosition &a, const ErrorPosition &b)
{
    return !(a == b);
}

} // namespace Quillet

#endif
