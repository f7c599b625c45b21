// SafeString: template text carrying a safety mark and a needs-escape flag through string operations.
#ifndef QUILLET_SAFESTRING_H
#define QUILLET_SAFESTRING_H

#include <quillet/quillet_export.h>

// QDebug must be complete wherever the meta type is instantiated, or the
// variant's debug streaming would be missed in that translation unit.
#include <QtCore/QDebug>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

QT_BEGIN_NAMESPACE
class QRegularExpression;
QT_END_NAMESPACE

namespace Quillet
{

/// A string with two marks: whether auto-escaping may leave it alone (the
/// safety mark) and whether an output stream must escape it (needs-escape).
///
/// The text is reached through string(), a QString whose modifying and
/// deriving operations keep the safety mark up to date. There is deliberately
/// no implicit conversion to QString: the mark must not be lost unnoticed.
class QUILLET_EXPORT SafeString
{
public:
    enum Safety {
        Safe,   ///< auto-escaping leaves the text alone
        NotSafe ///< auto-escaping escapes the text
    };

    /// The text of a SafeString. Operations that can change whether the text
    /// is safe are re-declared here: in-place ones update the owner's mark and
    /// return the owner, deriving ones return a new SafeString with a mark.
    /// Every other QString operation is inherited unchanged.
    class QUILLET_EXPORT NestedString : public QString
    {
    public:
        explicit NestedString(SafeString *safeString);
        NestedString(const QString &content, SafeString *safeString);

        // A copy would still point at the original owner; the text is
        // copied out as a QString instead (or the owner is copied).
        NestedString(const NestedString &) = delete;
        /// Replaces the text only (as QString's assignment would); the owner
        /// and its mark stay as they are.
        NestedString &operator=(const NestedString &other);
        NestedString &operator=(const QString &other);

        SafeString &append(const SafeString &str);
        SafeString &append(const QString &str);
        SafeString &append(const QLatin1String &str);
        SafeString &append(QChar ch);

        SafeString &fill(QChar ch, int size = -1);

        SafeString &insert(int position, const SafeString &str);
        SafeString &insert(int position, const QString &str);
        SafeString &insert(int position, const QLatin1String &str);
        SafeString &insert(int position, const QChar *unicode, int size);
        SafeString &insert(int position, QChar ch);

        SafeString left(int n) const;
        SafeString right(int n) const;
        SafeString mid(int position, int n = -1) const;

        SafeString leftJustified(int width, QChar fill = QLatin1Char(' '), bool truncate = false) const;
        SafeString rightJustified(int width, QChar fill = QLatin1Char(' '), bool truncate = false) const;

        SafeString normalized(NormalizationForm mode) const;
        SafeString normalized(NormalizationForm mode, QChar::UnicodeVersion version) const;

        SafeString &prepend(const SafeString &str);
        SafeString &prepend(const QString &str);
        SafeString &prepend(const QLatin1String &str);
        SafeString &prepend(QChar ch);

        void push_back(const SafeString &other);
        void push_front(const SafeString &other);

        SafeString &remove(int position, int n);
        SafeString &remove(QChar ch, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &remove(const SafeString &str, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &remove(const QString &str, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &remove(const QRegularExpression &rx);

        SafeString repeated(int times) const;

        SafeString &replace(int position, int n, const SafeString &after);
        SafeString &replace(int position, int n, const QString &after);
        SafeString &replace(int position, int n, const QChar *unicode, int size);
        SafeString &replace(int position, int n, QChar after);
        SafeString &replace(const SafeString &before, const SafeString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QString &before, const SafeString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const SafeString &before, const QString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QString &before, const QString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QChar *before, int blen, const QChar *after, int alen,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(QChar ch, const SafeString &after, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(QChar ch, const QString &after, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(QChar before, QChar after, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QLatin1String &before, const QLatin1String &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QLatin1String &before, const SafeString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QLatin1String &before, const QString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const SafeString &before, const QLatin1String &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QString &before, const QLatin1String &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(QChar c, const QLatin1String &after, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QRegularExpression &rx, const SafeString &after);
        SafeString &replace(const QRegularExpression &rx, const QString &after);

        SafeString section(QChar sep, int start, int end = -1, SectionFlags flags = SectionDefault) const;
        SafeString section(const SafeString &sep, int start, int end = -1,
                           SectionFlags flags = SectionDefault) const;
        SafeString section(const QString &sep, int start, int end = -1,
                           SectionFlags flags = SectionDefault) const;
        SafeString section(const QRegularExpression &reg, int start, int end = -1,
                           SectionFlags flags = SectionDefault) const;

        SafeString &setNum(int n, int base = 10);
        SafeString &setNum(uint n, int base = 10);
        SafeString &setNum(long n, int base = 10);
        SafeString &setNum(ulong n, int base = 10);
        SafeString &setNum(qlonglong n, int base = 10);
        SafeString &setNum(qulonglong n, int base = 10);
        SafeString &setNum(short n, int base = 10);
        SafeString &setNum(ushort n, int base = 10);
        SafeString &setNum(double n, char format = 'g', int precision = 6);
        SafeString &setNum(float n, char format = 'g', int precision = 6);

        SafeString &setUnicode(const QChar *unicode, int size);
        SafeString &setUtf16(const ushort *utf16, int size);

        SafeString simplified() const;

        QStringList split(const SafeString &sep, Qt::SplitBehavior behavior = Qt::KeepEmptyParts,
                          Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
        QStringList split(const QString &sep, Qt::SplitBehavior behavior = Qt::KeepEmptyParts,
                          Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
        QStringList split(const QChar &sep, Qt::SplitBehavior behavior = Qt::KeepEmptyParts,
                          Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
        QStringList split(const QRegularExpression &rx, Qt::SplitBehavior behavior = Qt::KeepEmptyParts) const;

        SafeString toLower() const;
        SafeString toUpper() const;
        SafeString trimmed() const;

        void chop(int n);

    private:
        SafeString *m_safeString;
        friend class SafeString;
    };

    /// An empty string, not safe, needing no escape.
    SafeString();
    SafeString(const SafeString &safeString);
    SafeString(const QString &str, bool safe);
    SafeString(const QString &str, Safety safety);
    ~SafeString();

    SafeString &operator=(const SafeString &str);

    void setNeedsEscape(bool needsEscape);
    bool needsEscape() const;

    void setSafety(Safety safety);
    bool isSafe() const;

    /// The text followed by @p str; not safe.
    SafeString operator+(const QString &str) const;
    /// The text followed by @p str; safe only when both are.
    SafeString operator+(const SafeString &str) const;
    SafeString &operator+=(const QString &str);
    SafeString &operator+=(const SafeString &str);

    /// Text equality; the marks play no part.
    bool operator==(const SafeString &other) const;
    bool operator==(const QString &other) const;
    bool operator!=(const SafeString &other) const { return !(*this == other); }
    bool operator!=(const QString &other) const { return !(*this == other); }

    NestedString &string() { return m_nestedString; }
    const NestedString &string() const { return m_nestedString; }

private:
    NestedString m_nestedString;
    Safety m_safety;
    bool m_needsEscape;
};

/// Writes the text exactly as the QString would be written.
QUILLET_EXPORT QDebug operator<<(QDebug debug, const SafeString &str);

} // namespace Quillet

Q_DECLARE_METATYPE(Quillet::SafeString)

#endif
