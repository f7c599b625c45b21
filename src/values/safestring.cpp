// SafeString and its NestedString: how each string operation carries the safety mark.
#include <quillet/safestring.h>

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

namespace Quillet
{

// The meta type must be a value type without ordering or data-stream
// support: a SafeString is never sorted or serialised by Qt.
static_assert(!QTypeTraits::has_operator_less_than_v<SafeString>);
static_assert(!QTypeTraits::has_stream_operator_v<QDataStream, SafeString>);
// Only QDataStream is ruled out; the QDebug operator further down writes to a different stream
// type and does not trip this.
static_assert(!QTypeTraits::has_ostream_operator_v<QDataStream, SafeString>);

// Hands the nested string a pointer back to this object. The NestedString methods change the mark
// through that pointer, so each constructor has to pass its own this.
SafeString::SafeString()
    : m_nestedString(this)
    , m_safety(NotSafe)
    , m_needsEscape(false)
{
}

// Passes this along with the copied text, so the copy's nested string reports to the copy. A
// memberwise copy would keep the source's pointer, and a later append on the copy would then
// change the source's mark. The escape flag is copied as well, which the derived strings below do
// not do.
SafeString::SafeString(const SafeString &safeString)
    : m_nestedString(safeString.m_nestedString, this)
    , m_safety(safeString.m_safety)
    , m_needsEscape(safeString.m_needsEscape)
{
}

SafeString::SafeString(const QString &str, bool safe)
    : m_nestedString(str, this)
    , m_safety(safe ? Safe : NotSafe)
    , m_needsEscape(false)
{
}

// An enumerator argument matches this overload exactly, so it is not converted to bool and read as
// the safe parameter of the other one.
SafeString::SafeString(const QString &str, Safety safety)
    : m_nestedString(str, this)
    , m_safety(safety)
    , m_needsEscape(false)
{
}

// The back pointer inside m_nestedString refers to this object and owns nothing, so there is
// nothing to release by hand.
SafeString::~SafeString() = default;

SafeString &SafeString::operator=(const SafeString &str)
{
    if (&str == this)
        return *this;
    // Copies the text only. The nested assignment touches neither the mark nor the back pointer,
    // which is why the remaining fields follow one by one.
    m_nestedString = str.m_nestedString;
    // Restates the invariant that a nested string points at the SafeString holding it, never at
    // the one it was assigned from.
    m_nestedString.m_safeString = this;
    m_safety = str.m_safety;
    m_needsEscape = str.m_needsEscape;
    return *this;
}

// The escape flag and the mark are independent: setting one leaves the other as it was.
void SafeString::setNeedsEscape(bool needsEscape)
{
    m_needsEscape = needsEscape;
}

bool SafeString::needsEscape() const
{
    return m_needsEscape;
}

void SafeString::setSafety(Safety safety)
{
    m_safety = safety;
}

bool SafeString::isSafe() const
{
    return m_safety == Safe;
}

// The cast makes this a plain QString concatenation. The result is NotSafe whatever the mark of
// this string, even when str is empty, and its escape flag is off.
SafeString SafeString::operator+(const QString &str) const
{
    return SafeString(static_cast<const QString &>(m_nestedString) + str, NotSafe);
}

SafeString SafeString::operator+(const SafeString &str) const
{
    const QString text = static_cast<const QString &>(m_nestedString) + str.m_nestedString;
    // Safe only when both sides are: Safe + Safe gives Safe, while Safe + NotSafe and NotSafe +
    // Safe both give NotSafe.
    return SafeString(text, str.isSafe() ? m_safety : NotSafe);
}

// Works in place, so unlike operator+ it leaves the escape flag as it was.
SafeString &SafeString::operator+=(const QString &str)
{
    m_safety = NotSafe;
    m_nestedString.QString::append(str);
    return *this;
}

SafeString &SafeString::operator+=(const SafeString &str)
{
    // The mark can only go down here: a NotSafe string stays NotSafe after a Safe one is appended.
    if (!str.isSafe())
        m_safety = NotSafe;
    m_nestedString.QString::append(str.m_nestedString);
    return *this;
}

// Compares the text alone. Two strings holding "a" are equal even if one is Safe and the other is
// not, or if their escape flags differ, so equality does not mean they can stand in for each
// other.
bool SafeString::operator==(const SafeString &other) const
{
    return static_cast<const QString &>(m_nestedString) == static_cast<const QString &>(other.m_nestedString);
}

bool SafeString::operator==(const QString &other) const
{
    return static_cast<const QString &>(m_nestedString) == other;
}

// Prints through QString's debug operator, so neither the mark nor the escape flag shows up in the
// output.
QDebug operator<<(QDebug debug, const SafeString &str)
{
    return debug << static_cast<const QString &>(str.string());
}

// NestedString. Each operation does the QString work through the base class,
// then sets the owner's mark as its row of the rules says.

using NestedString = SafeString::NestedString;

// The owner is still being constructed when its constructor calls this, so the pointer is stored
// and must not be used yet.
NestedString::NestedString(SafeString *safeString)
    : m_safeString(safeString)
{
}

NestedString::NestedString(const QString &content, SafeString *safeString)
    : QString(content)
    , m_safeString(safeString)
{
}

// Keeps m_safeString as it is: taking over the pointer of other would make later edits here change
// the mark of another object. The owner's mark is not touched either, so SafeString::operator=
// copies it separately.
NestedString &NestedString::operator=(const NestedString &other)
{
    QString::operator=(other);
    return *this;
}

NestedString &NestedString::operator=(const QString &other)
{
    QString::operator=(other);
    return *this;
}

namespace
{

// Gives the argument as a plain QString, so that the qualified base-class calls below choose
// QString's own overloads.
inline const QString &text(const SafeString &str)
{
    return str.string();
}

// A new string derived from the owner's text: the owner's mark, no escape flag.
inline SafeString derived(const QString &result, const SafeString *owner)
{
    // The result has its own text and its own back pointer, so later changes to it do not reach
    // the owner.
    return SafeString(result, owner->isSafe() ? SafeString::Safe : SafeString::NotSafe);
}

} // namespace

// An argument that is itself a SafeString may only lower the owner's mark.
#define QUILLET_LOWER_MARK_TO(str)                                                                                     \
    if (!(str).isSafe())                                                                                               \
        m_safeString->setSafety(SafeString::NotSafe)

// Sets the mark in both directions, where the macro above can only lower it. It runs after the
// text has changed; if the argument is the owner itself, it reads its own mark and nothing
// changes.
#define QUILLET_TAKE_MARK_OF(str) m_safeString->setSafety((str).isSafe() ? SafeString::Safe : SafeString::NotSafe)

// Lowers the mark without looking at the text, so an operation that changed nothing still ends
// NotSafe. The owner's escape flag stays as it was.
#define QUILLET_NOT_SAFE() m_safeString->setSafety(SafeString::NotSafe)

// Returns the owner, not the nested string, so a chained call continues on the SafeString.
SafeString &NestedString::append(const SafeString &str)
{
    // The QString:: prefix is needed: an unqualified append(text(str)) would pick the QString
    // overload below and set the mark to NotSafe every time.
    QString::append(text(str));
    QUILLET_LOWER_MARK_TO(str);
    return *m_safeString;
}

SafeString &NestedString::append(const QString &str)
{
    QString::append(str);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::append(const QLatin1String &str)
{
    QString::append(str);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::append(QChar ch)
{
    QString::append(ch);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

// With size -1 QString keeps the current length; otherwise it resizes first, so fill('x', 3) on
// "ab" gives "xxx".
SafeString &NestedString::fill(QChar ch, int size)
{
    QString::fill(ch, size);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

// The mark follows append: an argument that is not Safe lowers it, even an empty one. A position
// past the end makes QString pad with spaces, so inserting "x" at 4 into "ab" gives "ab  x".
SafeString &NestedString::insert(int position, const SafeString &str)
{
    QString::insert(position, text(str));
    QUILLET_LOWER_MARK_TO(str);
    return *m_safeString;
}

// Inserting plain text leaves the mark as it was, unlike append and prepend.
SafeString &NestedString::insert(int position, const QString &str)
{
    QString::insert(position, str);
    return *m_safeString;
}

SafeString &NestedString::insert(int position, const QLatin1String &str)
{
    QString::insert(position, str);
    return *m_safeString;
}

// Reads size characters from the array, which therefore needs no terminating NUL.
SafeString &NestedString::insert(int position, const QChar *unicode, int size)
{
    QString::insert(position, unicode, size);
    return *m_safeString;
}

SafeString &NestedString::insert(int position, QChar ch)
{
    QString::insert(position, ch);
    return *m_safeString;
}

// Returns a new string and leaves the owner alone. A negative n, or one larger than the length,
// gives the whole text.
SafeString NestedString::left(int n) const
{
    return derived(QString::left(n), m_safeString);
}

SafeString NestedString::right(int n) const
{
    return derived(QString::right(n), m_safeString);
}

// An n of -1 means up to the end, and a position past the end gives an empty result that still
// carries the owner's mark. On "abcd", mid(1, 2) is "bc".
SafeString NestedString::mid(int position, int n) const
{
    return derived(QString::mid(position, n), m_safeString);
}

// Pads on the right up to width: "abc" with width 5 and '.' becomes "abc..". Text longer than
// width comes back whole unless truncate is set, in which case width 2 gives "ab".
SafeString NestedString::leftJustified(int width, QChar fill, bool truncate) const
{
    return derived(QString::leftJustified(width, fill, truncate), m_safeString);
}

SafeString NestedString::rightJustified(int width, QChar fill, bool truncate) const
{
    return derived(QString::rightJustified(width, fill, truncate), m_safeString);
}

SafeString NestedString::normalized(NormalizationForm mode) const
{
    return derived(QString::normalized(mode), m_safeString);
}

SafeString NestedString::normalized(NormalizationForm mode, QChar::UnicodeVersion version) const
{
    return derived(QString::normalized(mode, version), m_safeString);
}

SafeString &NestedString::prepend(const SafeString &str)
{
    QString::prepend(text(str));
    QUILLET_LOWER_MARK_TO(str);
    return *m_safeString;
}

SafeString &NestedString::prepend(const QString &str)
{
    QString::prepend(str);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::prepend(const QLatin1String &str)
{
    QString::prepend(str);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::prepend(QChar ch)
{
    QString::prepend(ch);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

// push_back and push_front overwrite the mark: a safe argument makes the owner safe.
void NestedString::push_back(const SafeString &other)
{
    QString::push_back(text(other));
    QUILLET_TAKE_MARK_OF(other);
}

void NestedString::push_front(const SafeString &other)
{
    QString::push_front(text(other));
    QUILLET_TAKE_MARK_OF(other);
}

// Drops the mark even when nothing was removed, whereas left, right and mid pass the owner's mark
// on to their result.
SafeString &NestedString::remove(int position, int n)
{
    QString::remove(position, n);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::remove(QChar ch, Qt::CaseSensitivity cs)
{
    QString::remove(ch, cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

// The mark of str plays no part; it only supplies the text to look for.
SafeString &NestedString::remove(const SafeString &str, Qt::CaseSensitivity cs)
{
    QString::remove(text(str), cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::remove(const QString &str, Qt::CaseSensitivity cs)
{
    QString::remove(str, cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::remove(const QRegularExpression &rx)
{
    // Removal by pattern is done as a replacement with an empty string. The qualified call
    // bypasses the replace overloads of this class, so the mark is set just once, below.
    QString::replace(rx, QString());
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

// A count below 1 gives an empty string; "ab" repeated 3 times is "ababab".
SafeString NestedString::repeated(int times) const
{
    return derived(QString::repeated(times), m_safeString);
}

SafeString &NestedString::replace(int position, int n, const SafeString &after)
{
    QString::replace(position, n, text(after));
    QUILLET_TAKE_MARK_OF(after);
    return *m_safeString;
}

SafeString &NestedString::replace(int position, int n, const QString &after)
{
    QString::replace(position, n, after);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::replace(int position, int n, const QChar *unicode, int size)
{
    QString::replace(position, n, unicode, size);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::replace(int position, int n, QChar after)
{
    QString::replace(position, n, after);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

// The mark comes from after alone, the mark of before is ignored, and it is set even if before
// does not occur in the text.
SafeString &NestedString::replace(const SafeString &before, const SafeString &after, Qt::CaseSensitivity cs)
{
    QString::replace(text(before), text(after), cs);
    QUILLET_TAKE_MARK_OF(after);
    return *m_safeString;
}

// The type of before matters: with a plain QString here the owner ends NotSafe whatever the mark
// of after, while the SafeString, QChar, Latin-1 and regular expression forms take the mark of
// after.
SafeString &NestedString::replace(const QString &before, const SafeString &after, Qt::CaseSensitivity cs)
{
    QString::replace(before, text(after), cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::replace(const SafeString &before, const QString &after, Qt::CaseSensitivity cs)
{
    QString::replace(text(before), after, cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::replace(const QString &before, const QString &after, Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::replace(const QChar *before, int blen, const QChar *after, int alen,
                                  Qt::CaseSensitivity cs)
{
    QString::replace(before, blen, after, alen, cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::replace(QChar ch, const SafeString &after, Qt::CaseSensitivity cs)
{
    QString::replace(ch, text(after), cs);
    QUILLET_TAKE_MARK_OF(after);
    return *m_safeString;
}

SafeString &NestedString::replace(QChar ch, const QString &after, Qt::CaseSensitivity cs)
{
    QString::replace(ch, after, cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::replace(QChar before, QChar after, Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::replace(const QLatin1String &before, const QLatin1String &after, Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::replace(const QLatin1String &before, const SafeString &after, Qt::CaseSensitivity cs)
{
    QString::replace(before, text(after), cs);
    QUILLET_TAKE_MARK_OF(after);
    return *m_safeString;
}

SafeString &NestedString::replace(const QLatin1String &before, const QString &after, Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

// The odd one out: the owner takes the mark of the text being replaced.
SafeString &NestedString::replace(const SafeString &before, const QLatin1String &after, Qt::CaseSensitivity cs)
{
    QString::replace(text(before), after, cs);
    QUILLET_TAKE_MARK_OF(before);
    return *m_safeString;
}

SafeString &NestedString::replace(const QString &before, const QLatin1String &after, Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::replace(QChar c, const QLatin1String &after, Qt::CaseSensitivity cs)
{
    QString::replace(c, after, cs);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

// QString expands references such as \1 in after from each match, so the inserted text can include
// captured parts of the owner's old text.
SafeString &NestedString::replace(const QRegularExpression &rx, const SafeString &after)
{
    QString::replace(rx, text(after));
    QUILLET_TAKE_MARK_OF(after);
    return *m_safeString;
}

SafeString &NestedString::replace(const QRegularExpression &rx, const QString &after)
{
    QString::replace(rx, after);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

// Fields count from 0, and negative numbers count from the right: on "a,b,c" with ',' the range 1
// to 1 gives "b" and -1 to -1 gives "c".
SafeString NestedString::section(QChar sep, int start, int end, SectionFlags flags) const
{
    return derived(QString::section(sep, start, end, flags), m_safeString);
}

SafeString NestedString::section(const SafeString &sep, int start, int end, SectionFlags flags) const
{
    return derived(QString::section(text(sep), start, end, flags), m_safeString);
}

SafeString NestedString::section(const QString &sep, int start, int end, SectionFlags flags) const
{
    return derived(QString::section(sep, start, end, flags), m_safeString);
}

SafeString NestedString::section(const QRegularExpression &reg, int start, int end, SectionFlags flags) const
{
    return derived(QString::section(reg, start, end, flags), m_safeString);
}

// Generates one setNum for each integer type. The number replaces the whole text, so setNum(255,
// 16) leaves "ff", and the previous mark does not survive.
#define QUILLET_SETNUM(Type)                                                                                           \
    SafeString &NestedString::setNum(Type n, int base)                                                                 \
    {                                                                                                                  \
        QString::setNum(n, base);                                                                                      \
        QUILLET_NOT_SAFE();                                                                                            \
        return *m_safeString;                                                                                          \
    }

// Each expansion defines a member function, so a type added here also needs its declaration in the
// class.
QUILLET_SETNUM(int)
QUILLET_SETNUM(uint)
QUILLET_SETNUM(long)
QUILLET_SETNUM(ulong)
QUILLET_SETNUM(qlonglong)
QUILLET_SETNUM(qulonglong)
QUILLET_SETNUM(short)
QUILLET_SETNUM(ushort)

#undef QUILLET_SETNUM

SafeString &NestedString::setNum(double n, char format, int precision)
{
    // Floating-point values take a format and a precision instead of a base, which is why these
    // two are not generated by the macro: 3.14159 with 'f' and 2 gives "3.14".
    QString::setNum(n, format, precision);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::setNum(float n, char format, int precision)
{
    QString::setNum(n, format, precision);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::setUnicode(const QChar *unicode, int size)
{
    QString::setUnicode(unicode, size);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

SafeString &NestedString::setUtf16(const ushort *utf16, int size)
{
    QString::setUtf16(utf16, size);
    QUILLET_NOT_SAFE();
    return *m_safeString;
}

// Trims both ends and turns each inner run of whitespace into one space, so "  a \n b " becomes "a
// b".
SafeString NestedString::simplified() const
{
    return derived(QString::simplified(), m_safeString);
}

// The pieces are plain QStrings without a mark. A caller that needs one has to build SafeStrings
// from them and choose the mark itself.
QStringList NestedString::split(const SafeString &sep, Qt::SplitBehavior behavior, Qt::CaseSensitivity cs) const
{
    return QString::split(text(sep), behavior, cs);
}

QStringList NestedString::split(const QString &sep, Qt::SplitBehavior behavior, Qt::CaseSensitivity cs) const
{
    return QString::split(sep, behavior, cs);
}

QStringList NestedString::split(const QChar &sep, Qt::SplitBehavior behavior, Qt::CaseSensitivity cs) const
{
    return QString::split(sep, behavior, cs);
}

// There is no case argument because case sensitivity is part of the pattern options of rx.
QStringList NestedString::split(const QRegularExpression &rx, Qt::SplitBehavior behavior) const
{
    return QString::split(rx, behavior);
}

// Case conversion can break what the producer vouched for ("&amp;" becomes "&AMP;").
SafeString NestedString::toLower() const
{
    // Builds the result directly instead of through derived, so it is NotSafe even if the text was
    // already in lower case.
    return SafeString(QString::toLower(), SafeString::NotSafe);
}

SafeString NestedString::toUpper() const
{
    return SafeString(QString::toUpper(), SafeString::NotSafe);
}

SafeString NestedString::trimmed() const
{
    return derived(QString::trimmed(), m_safeString);
}

// Dropping characters can cut an entity short: "&amp;" chopped by 1 is "&amp". An n at or above
// the length empties the string; zero or less leaves the text alone but still lowers the mark.
void NestedString::chop(int n)
{
    QString::chop(n);
    QUILLET_NOT_SAFE();
}

#undef QUILLET_LOWER_MARK_TO
#undef QUILLET_TAKE_MARK_OF
#undef QUILLET_NOT_SAFE

} // namespace Quillet
