// The widthratio tag: parsing and rendering; values that are not numbers write nothing.
#include "widthratiotag.h"

#include "numbers.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>

#include <cmath>

using namespace Quillet;

// Scales a value to a width as value / maximum * width, rounded to a whole number. getNode accepts
// the form with or without a name, and render either writes the result or stores it as text under
// that name. When render gives up early, a named variable is left untouched.
WidthRatioNode::WidthRatioNode(const FilterExpression &value, const FilterExpression &maximum,
                               const FilterExpression &width, const QString &name, QObject *parent)
    : Node(parent)
    , m_value(value)
    , m_maximum(maximum)
    , m_width(width)
    , m_name(name)
{
}

void WidthRatioNode::render(OutputStream *stream, Context *c) const
{
    double value = 0;
    double maximum = 0;
    double width = 0;
    if (!Numbers::toDouble(m_value.resolve(c), &value) || !Numbers::toDouble(m_maximum.resolve(c), &maximum)
        || !Numbers::toDouble(m_width.resolve(c), &width)) {
        return;
    }
    QString text;
    // Avoids dividing by zero; the result is "0" whatever the value is.
    if (maximum == 0) {
        text = QStringLiteral("0");
    } else {
        // Halves round away from zero: 175 of 200 at width 100 is 87.5 and becomes 88.
        const double ratio = std::round(value / maximum * width);
        // Beyond the 64-bit range (or not a number) there is no integer to write.
        if (!std::isfinite(ratio) || std::fabs(ratio) >= 9.2e18)
            return;
        // The limit above lies just below 2 to the power 63, so the cast cannot overflow.
        text = QString::number(static_cast<qint64>(ratio));
    }
    if (m_name.isEmpty())
        (*stream) << text;
    else
        c->insert(m_name, text);
}

Node *WidthRatioNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    QStringList words = smartSplit(tagContent);
    QString name;
    if (words.size() == 6 && words.at(4) == QLatin1String("as") && TagUtils::isVariableName(words.at(5))) {
        name = words.at(5);
        // Dropping "as name" lets one size check serve both forms; six words with a bad name stay
        // six and fail it.
        words.resize(4);
    }
    if (words.size() != 4) {
        throw TagUtils::formError(QStringLiteral("widthratio"), QStringLiteral("widthratio value max width [as name]"),
                                  tagContent);
    }
    return new WidthRatioNode(FilterExpression(words.at(1), p), FilterExpression(words.at(2), p),
                              FilterExpression(words.at(3), p), name, p);
}
