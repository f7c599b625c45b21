// Logic filters: defaults, divisibility, yes/no choices and plural endings.
#include "logic.h"

#include "filterhelpers.h"


#include <cmath>
#include <optional>

using namespace Quillet;
using namespace Quillet::FilterHelpers;

namespace
{

// The argument's words, separated by commas; only the word a filter picks is made a string of its own. It keeps
// the argument's mark, so a literal in the template stays trusted and a variable's text does not.
class Choices
{
public:
    Choices(const QVariant &argument, const QString &fallback)
    {
        if (!argument.isValid()) {
            m_text = fallback;
        } else if (const QString *held = heldText(argument, &m_safe)) {
            m_text = *held;
        } else {
            const SafeString text = getSafeString(argument);
            m_text = text.string();
            m_safe = text.isSafe();
        }
        m_size = QStringView(m_text).count(u',') + 1;
    }

    qsizetype size() const { return m_size; }

    SafeString at(qsizetype i) const
    {
        const QStringView all(m_text);
        qsizetype start = 0;
        for (; i > 0; --i)
            start = all.indexOf(u',', start) + 1;
        const qsizetype end = all.indexOf(u',', start);
        return SafeString(all.mid(start, end < 0 ? -1 : end - start).toString(), m_safe);
    }

private:
    QString m_text;
    bool m_safe = true;
    qsizetype m_size = 0;
};

} // namespace

QVariant DefaultFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    if (variantIsTrue(input))
        return input;
    return argument.isValid() ? argument : QVariant(QString());
}

QVariant DefaultIfNoneFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    if (input.isValid() && input.typeId() != QMetaType::Nullptr)
        return input;
    return argument.isValid() ? argument : QVariant(QString());
}

QVariant DivisibleByFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    qlonglong divisor = 0;
    if (!readInteger(argument, &divisor) || divisor == 0)
        return QString();
    qlonglong value = 0;
    if (!readInteger(input, &value)) {
        double d = 0;
        if (!readNumber(input, &d) || !std::isfinite(d) || std::fabs(d) > 9e18)
            return QString();
        value = qlonglong(std::trunc(d));
    }
    // -1 would overflow the remainder of the smallest integer.
    if (divisor == -1)
        return true;
    return value % divisor == 0;
}

QVariant YesNoFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    const Choices words(argument, QStringLiteral("yes,no,maybe"));
    if (words.size() < 2)
        return input;
    if (!input.isValid() || input.typeId() == QMetaType::Nullptr)
        return toVariant(words.at(words.size() > 2 ? 2 : 1));
    return toVariant(words.at(variantIsTrue(input) ? 0 : 1));
}

QVariant PluralizeFilter::applyFilter(const QVariant &input, const QVariant &argument, bool) const
{
    // No argument is the ending "s" alone; that plain form is common in loops, so it is made once.
    static const Choices plainEnding(QVariant(), QStringLiteral("s"));
    std::optional<Choices> given;
    if (argument.isValid())
        given.emplace(argument, QString());
    const Choices &endings = given ? *given : plainEnding;
    if (endings.size() > 2)
        return QString();
    const auto ending = [&](bool one) {
        if (!one)
            return toVariant(endings.at(endings.size() - 1));
        return toVariant(endings.size() == 2 ? endings.at(0) : SafeString(QString(), SafeString::Safe));
    };

    double count = 0;
    if (readNumber(input, &count))
        return ending(count == 1);
    const qsizetype size = containerSize(input);
    if (size >= 0)
        return ending(size == 1);
    // A word or an object has no count: neither ending fits.
    return QString();
}
