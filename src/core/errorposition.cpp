// ErrorPosition: an implicitly shared template position with its include/extends chain.
#include <quillet/errorposition.h>

namespace Quillet
{

// Holds a template name, line and column plus a list of steps, and turns them into text for error
// messages. A position without data reads as an empty name, zeros and no steps, so the getters
// work on either kind. Data appears when a place is given or the first step is appended.
class ErrorPositionData : public QSharedData
{
public:
    QString templateName;
    int line = 0;
    int column = 0;
    QList<ErrorPosition::Step> chain;
};

} // namespace Quillet

using namespace Quillet;

// No data until a position is set: the exceptions of a render carry one, and most never get there.
ErrorPosition::ErrorPosition() = default;

ErrorPosition::ErrorPosition(const QString &templateName, int line, int column)
    : d(new ErrorPositionData)
{
    d->templateName = templateName;
    d->line = line;
    d->column = column;
}

// Defaulted here because releasing the data needs the complete ErrorPositionData type.
ErrorPosition::ErrorPosition(const ErrorPosition &other) = default;
ErrorPosition::ErrorPosition(ErrorPosition &&other) noexcept = default;
ErrorPosition &ErrorPosition::operator=(const ErrorPosition &other) = default;
ErrorPosition &ErrorPosition::operator=(ErrorPosition &&other) noexcept = default;
ErrorPosition::~ErrorPosition() = default;

bool ErrorPosition::isValid() const
{
    // Steps alone don't make a position valid: after appendStep() on an empty one, line is still
    // 0.
    return d && d->line > 0;
}

QString ErrorPosition::templateName() const
{
    return d ? d->templateName : QString();
}

int ErrorPosition::line() const
{
    return d ? d->line : 0;
}

int ErrorPosition::column() const
{
    return d ? d->column : 0;
}

QList<ErrorPosition::Step> ErrorPosition::chain() const
{
    return d ? d->chain : QList<Step>();
}

void ErrorPosition::appendStep(StepKind kind, const QString &templateName, int line, int column)
{
    if (!d)
        d = new ErrorPositionData;
    d->chain.append(Step{kind, templateName, line, column});
}

namespace
{
QString placeText(const QString &name, int line, int column)
{
    // A column of 0 or less counts as unknown and is left out: "a.html" at 3, 0 gives "a.html:3",
    // at 3, 7 "a.html:3:7".
    if (column <= 0)
        return QStringLiteral("%1:%2").arg(name).arg(line);
    return QStringLiteral("%1:%2:%3").arg(name).arg(line).arg(column);
}
} // namespace

QString ErrorPosition::toString() const
{
    // Past this check d is non-null, so it is dereferenced freely below.
    if (!isValid())
        return QString();
    return placeText(d->templateName, d->line, d->column);
}

QString ErrorPosition::Step::toString() const
{
    QString how;
    switch (kind) {
    case IncludedFrom:
        how = QStringLiteral("included from");
        break;
    case ExtendedBy:
        how = QStringLiteral("extended by");
        break;
    case LoadedBy:
        how = QStringLiteral("loaded by");
        break;
    case CalledFrom:
        how = QStringLiteral("called from");
        break;
    }
    return how + QLatin1Char(' ') + placeText(templateName, line, column);
}

bool Quillet::operator==(const ErrorPosition &a, const ErrorPosition &b)
{
    // Comparing through the getters makes a position without data equal to one whose data holds
    // only defaults.
    return a.templateName() == b.templateName() && a.line() == b.line() && a.column() == b.column()
        && a.chain() == b.chain();
}
