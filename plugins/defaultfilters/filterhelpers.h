// Value readers and number formatting shared by the standard filters.
#ifndef QUILLET_DEFAULTFILTERS_FILTERHELPERS_H
#define QUILLET_DEFAULTFILTERS_FILTERHELPERS_H

// Not "numbers.h": that is the header of this library's number filters.
#include "../common/numbers.h"

#include <quillet/filter.h>
#include <quillet/renderlimits.h>
#include <quillet/safestring.h>
#include <quillet/util.h>

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

namespace Quillet
{
namespace FilterHelpers
{

// Filters whose output grows with their argument (center, ljust, rjust, the
// stringformat width and precision, wordwrap, floatformat decimals) refuse
// anything above this and give their input back: a template author must not be
// able to make one variable tag allocate gigabytes.
constexpr int MaxGeneratedWidth = 10000;

// The no-break space between a number and its unit ("1.5 KB", "3 days").
constexpr char16_t NoBreakSpace = 0x00A0;
// The horizontal ellipsis the truncating filters end with.
constexpr char16_t Ellipsis = 0x2026;

/// A string value holds a QString or a SafeString.
inline bool isString(const QVariant &v)
{
    return isSafeString(v);
}

/// The text of a QString or SafeString value where the variant holds it, @p safe set to its safety mark; null
/// for any other value. Text is what most filters read, and reading it there makes no SafeString copy.
inline const QString *heldText(const QVariant &v, bool *safe)
{
    const int type = v.data_ptr().typeId();
    if (type == QMetaType::QString) {
        *safe = false;
        return static_cast<const QString *>(v.constData());
    }
    if (type == qMetaTypeId<SafeString>()) {
        const SafeString *held = static_cast<const SafeString *>(v.constData());
        *safe = held->isSafe();
        return &held->string();
    }
    return nullptr;
}

/// The value's text, whatever its marks.
inline QString textOf(const QVariant &v)
{
    bool safe;
    if (const QString *text = heldText(v, &safe))
        return *text;
    return getSafeString(v).string();
}

// readInteger (an integer: integral number types, strings holding a decimal
// integer) and readNumber (any number, strings holding a finite decimal
// number), shared with the tags.
using Numbers::readInteger;
using Numbers::readNumber;

/// The argument as an int, from an int literal or a string such as "12".
bool readIntArgument(const QVariant &arg, int *out);

/// Number of Unicode code points in @p s (a surrogate pair counts once).
qsizetype codePointCount(const QString &s);

/// Index in @p s just past its first @p n code points (s.size() when shorter).
qsizetype codePointOffset(const QString &s, qsizetype n);

/// @p value written with exactly @p decimals digits after the point, rounded
/// half away from zero on the value's shortest decimal form (so 2.675 gives
/// "2.68", as written, not its binary neighbour). Zero is never negative.
QString formatFixed(double value, int decimals);

/// @p text as UTF-8 with every byte percent-encoded except ASCII letters, digits, "-._~" and the characters in
/// @p keep ('%' included when listed, unlike QUrl::toPercentEncoding, so encoded text is not encoded twice).
QString percentEncoded(const QString &text, const char *keep);

/// A SafeString value, for filters whose result must carry its own marks.
inline QVariant toVariant(const SafeString &s)
{
    return QVariant::fromValue(s);
}

/// A SafeString built from @p text with the safety mark of @p like.
inline SafeString withSafetyOf(const QString &text, const SafeString &like)
{
    return SafeString(text, like.isSafe());
}

} // namespace FilterHelpers
} // namespace Quillet

#endif
