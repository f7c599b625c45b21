// The process-wide registry of lookup operators and its two built-in operators.
#include "values/customtyperegistry_p.h"

#include <quillet/safestring.h>

#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

using namespace Qt::Literals::StringLiterals;

namespace Quillet
{

// Resolves a property name on a value held in a QVariant by handing both to the function
// registered for the value's meta-type id. The constructor registers the two built-in operators,
// and lookup() then finds the operator, calls it, or returns an invalid QVariant after a
// once-per-type warning. Each built-in operator first gets a typed object, directly from the
// variant or by conversion, then compares the property with the names it knows. The string
// operator leans on the code point and regular expression helpers above it. An unknown property
// gives an invalid QVariant without a warning.
Q_LOGGING_CATEGORY(lcCustomTypeRegistry, "orbit.quillet.customtyperegistry", QtWarningMsg)

CustomTypeRegistry::CustomTypeRegistry()
    : safeStringTypeId(qMetaTypeId<SafeString>())
    , metaEnumVariableTypeId(qRegisterMetaType<MetaEnumVariable>("MetaEnumVariable"))
{
    // Members are initialised before this body runs, so both ids are ready here. Registration goes
    // through the object itself, since calling instance() would re-enter the static that is still
    // being constructed.
    registerLookupOperator(safeStringTypeId, &safeStringLookup);
    registerLookupOperator(metaEnumVariableTypeId, &metaEnumVariableLookup);
}

CustomTypeRegistry *CustomTypeRegistry::instance()
{
    // The language makes this initialisation happen once, even when several threads arrive
    // together.
    static CustomTypeRegistry registry;
    return &registry;
}

void CustomTypeRegistry::registerLookupOperator(int id, LookupOperator op)
{
    // Registering an id again replaces its earlier operator. A null operator is stored as an entry
    // too, which lookup() tells apart from an id that is absent.
    lookupOperators.insert(id, op);
}

bool CustomTypeRegistry::lookupAlreadyRegistered(int id) const
{
    // An absent id yields a default, null operator, so it answers false just like an id registered
    // with a null one.
    return lookupOperators.value(id) != nullptr;
}

namespace
{

// The meta-type ids a warning was already written for. A template that loops
// over a million values of such a type would otherwise write a million lines.
class WarnedTypes
{
public:
    // True the first time it is asked about @p id, false ever after.
    bool firstTime(int id)
    {
        // The test and the insertion share one lock, so of several threads asking about the same
        // id only one is told true.
        const QMutexLocker locker(&m_mutex);
        if (m_ids.contains(id))
            return false;
        m_ids.insert(id);
        return true;
    }

private:
    QMutex m_mutex;
    QSet<int> m_ids;
};

} // namespace

QVariant CustomTypeRegistry::lookup(const QVariant &object, const QString &property) const
{
    const QMetaType type = object.metaType();
    if (!type.isValid())
        return {};
    const auto it = lookupOperators.constFind(type.id());
    if (it == lookupOperators.cend()) {
        // Static, so the memory of warned ids lasts across calls. The null-operator case below has
        // its own set, so a type can be reported once for each reason.
        static WarnedTypes unknownTypes;
        if (unknownTypes.firstTime(type.id()))
            qCWarning(lcCustomTypeRegistry, "Don't know how to handle metatype %s", type.name());
        return {};
    }
    if (!*it) {
        static WarnedTypes typesWithoutOperator;
        if (typesWithoutOperator.firstTime(type.id()))
            qCWarning(lcCustomTypeRegistry, "No lookup function for metatype %s", type.name());
        return {};
    }
    return (*it)(object, property);
}

// ---- SafeString attributes ------------------------------------------------------------------------------------

namespace
{

const QString &trueString()
{
    static const QString s = u"True"_s;
    return s;
}

const QString &falseString()
{
    static const QString s = u"False"_s;
    return s;
}

QVariant pythonBool(bool b)
{
    // The result is the text "True" or "False", not a boolean variant.
    return b ? trueString() : falseString();
}

// Below 128 the character classes are ASCII's; above they are Unicode's. Text is walked by code point so that
// a letter outside the basic plane counts as one letter, not as two surrogates.
template<typename Test>
bool allCodePoints(QStringView text, Test test)
{
    // Empty text passes without a single test, so a caller that needs at least one character must
    // check for that itself, as "isalpha" does.
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        char32_t c = text[i].unicode();
        // The pair 0xD835 0xDC00 becomes the single code point 0x1D400, and the increment inside
        // the call skips its second half. A surrogate without its partner is tested as it stands.
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        if (!test(c))
            return false;
    }
    return true;
}

bool isAsciiLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(char32_t c)
{
    return c < 128 ? isAsciiLetter(c) : QChar::isLetter(c);
}

bool isNumber(char32_t c)
{
    return c < 128 ? isAsciiDigit(c) : QChar::isNumber(c);
}

bool isLetterOrNumber(char32_t c)
{
    return c < 128 ? isAsciiLetter(c) || isAsciiDigit(c) : QChar::isLetterOrNumber(c);
}

void appendCodePoint(QString &out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

QString capitalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    char32_t first = text.front().unicode();
    qsizetype firstLength = 1;
    if (text.front().isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()) {
        first = QChar::surrogateToUcs4(text.at(0), text.at(1));
        firstLength = 2;
    }
    QString result;
    result.reserve(text.size() + 1);
    // Only the first code point is mapped and the rest is kept as written: "hELLO" gives "HELLO",
    // not "Hello".
    appendCodePoint(result, QChar::toUpper(first));
    result.append(QStringView(text).mid(firstLength));
    return result;
}

QString swapCase(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // The walk serves as a plain loop here: the lambda must return true every time, or the
    // remaining text would be lost.
    allCodePoints(text, [&result](char32_t c) {
        // The branches exclude each other, so a letter just lowered is not raised again: "aB"
        // becomes "Ab".
        if (QChar::isUpper(c))
            c = QChar::toLower(c);
        else if (QChar::isLower(c))
            c = QChar::toUpper(c);
        appendCodePoint(result, c);
        return true;
    });
    return result;
}

const QRegularExpression &titleWordStart()
{
    static const QRegularExpression re(u"\\b(.)"_s, QRegularExpression::InvertedGreedinessOption);
    return re;
}

const QRegularExpression &lowerWordStart()
{
    static const QRegularExpression re(u"\\b[a-z]"_s, QRegularExpression::InvertedGreedinessOption);
    return re;
}

// Each character that starts or ends a word is upper-cased. Text ahead of the first word boundary is copied
// through unchanged rather than dropped.
QString title(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    // In "hello world" the captures are "h", the space after "hello" and "w", because a boundary
    // also lies behind a word. The space has no upper case, so the result is "Hello World".
    auto matches = titleWordStart().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart(1);
        // Copies what lies between the previous capture and this one. Both offsets refer to the
        // source text, so they stay right even if upper-casing makes the result longer.
        result.append(QStringView(text).mid(copied, start - copied));
        result.append(match.capturedView(1).toString().toUpper());
        copied = match.capturedEnd(1);
    }
    result.append(QStringView(text).mid(copied));
    return result;
}

bool is(const QString &name, QStringView literal)
{
    return QStringView(name) == literal;
}

} // namespace

QVariant safeStringLookup(const QVariant &object, const QString &property)
{
    static const int safeStringId = qMetaTypeId<SafeString>();
    SafeString converted;
    const SafeString *safeString = &converted;
    // The cast is valid only for exactly this type. The pointer then refers into the caller's
    // variant, which avoids a copy; other types are converted into the local object, which lives
    // as long as the function.
    if (object.typeId() == safeStringId)
        safeString = static_cast<const SafeString *>(object.constData());
    else
        QMetaType::convert(object.metaType(), object.constData(), QMetaType::fromType<SafeString>(), &converted);
    const QString &text = safeString->string();

    // Dispatch on the length first: most names are rejected without comparing a character.
    switch (property.size()) {
    case 5:
        // Changing case drops a safe mark, since it can alter markup: "&amp;" would become
        // "&AMP;".
        if (is(property, u"upper"))
            return QVariant::fromValue(SafeString(text.toUpper(), SafeString::NotSafe));
        if (is(property, u"lower"))
            return QVariant::fromValue(SafeString(text.toLower(), SafeString::NotSafe));
        // Trimming removes only outer whitespace, so the input's mark is carried over.
        if (is(property, u"strip"))
            return QVariant::fromValue(
                SafeString(text.trimmed(), safeString->isSafe() ? SafeString::Safe : SafeString::NotSafe));
        // Returned as a plain QString, as are "swapcase" and "capitalize", so the result carries
        // no safety mark at all.
        if (is(property, u"title"))
            return title(text);
        break;
    case 7:
        if (!property.startsWith(u"is"))
            break;
        if (is(property, u"isalnum"))
            return pythonBool(allCodePoints(text, isLetterOrNumber));
        if (is(property, u"isalpha"))
            return pythonBool(!text.isEmpty() && allCodePoints(text, isLetter));
        if (is(property, u"isdigit"))
            return pythonBool(allCodePoints(text, isNumber));
        // Text without cased letters equals its own conversion, so "123" is both "islower" and
        // "isupper".
        if (is(property, u"islower"))
            return pythonBool(text.toLower() == text);
        if (is(property, u"isupper"))
            return pythonBool(text.toUpper() == text);
        if (is(property, u"isspace"))
            return pythonBool(QStringView(text).trimmed().isEmpty());
        // One ASCII lower-case letter at a word start is enough to fail: "Hello world" gives
        // "False" because of the "w".
        if (is(property, u"istitle"))
            return pythonBool(!lowerWordStart().match(text).hasMatch());
        break;
    case 8:
        if (is(property, u"swapcase"))
            return swapCase(text);
        break;
    case 10:
        if (is(property, u"capitalize"))
            return capitalize(text);
        if (is(property, u"splitlines")) {
            QVariantList lines;
            // Empty parts are kept, so "a\n\nb" gives three entries and a trailing newline adds an
            // empty last one.
            const QStringList parts = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
            lines.reserve(parts.size());
            for (const QString &part : parts)
                lines.append(part);
            return lines;
        }
        break;
    default:
        break;
    }
    return {};
}

// ---- MetaEnumVariable attributes ------------------------------------------------------------------------------

QVariant metaEnumVariableLookup(const QVariant &object, const QString &property)
{
    static const int metaEnumId = qMetaTypeId<MetaEnumVariable>();
    MetaEnumVariable converted;
    const MetaEnumVariable *mev = &converted;
    if (object.typeId() == metaEnumId)
        mev = static_cast<const MetaEnumVariable *>(object.constData());
    else
        QMetaType::convert(object.metaType(), object.constData(), QMetaType::fromType<MetaEnumVariable>(),
                           &converted);
    const QMetaEnum &enumerator = mev->enumerator;

    // A value that matches no key makes valueToKey() return null, which becomes a null string.
    if (is(property, u"key"))
        return QString::fromUtf8(enumerator.valueToKey(mev->value));
    if (is(property, u"name"))
        return QString::fromUtf8(enumerator.name());
    if (is(property, u"value"))
        return mev->value;
    if (is(property, u"scope"))
        return QString::fromUtf8(enumerator.scope());
    if (is(property, u"keyCount"))
        return enumerator.keyCount();

    // The flag is needed because a failed conversion also returns 0, so any unknown name would
    // otherwise read as index 0.
    bool ok = false;
    const int index = property.toInt(&ok);
    // With three keys, "2" gives the third enumerator's value and "3" falls through to the invalid
    // result. A negative index passes the upper bound test but is never used to read the
    // enumerator: the result then holds -1.
    if (ok && index < enumerator.keyCount())
        return QVariant::fromValue(MetaEnumVariable(enumerator, index >= 0 ? enumerator.value(index) : -1));
    return {};
}

} // namespace Quillet
