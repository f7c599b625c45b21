// The parsed state of a Variable, and where its value is found without copying it.
#ifndef QUILLET_VARIABLE_P_H
#define QUILLET_VARIABLE_P_H

#include <quillet/variable.h>

#include <QtCore/QAtomicInt>
#include <QtCore/QExplicitlySharedDataPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <cstddef>
#include <optional>

namespace Quillet
{

class Context;
class Parser;

// The name of a template, shared by the variables compiled in it: a pointer to it is smaller than the text.
struct SharedTemplateName : QSharedData {
    QString name;
};

// A chain of names as the lookups walk it.
struct NamePath {
    const QString *names;
    qsizetype size;
};

// The value resolve() gives for what locate() found, before localization: a QString the context stores as
// an unsafe SafeString, the rest copied out (or moved out of @p holder).
QVariant locatedValue(const QVariant *found, bool fromScope, std::optional<QVariant> &holder);

// Nothing changes a Variable's parsed state after parsing, so copies share it (counted by `ref`), and the
// empty Variable has none: get() gives the one empty state for it.
//
// One of these is made per variable of a template (and per filter argument), so it is one block, kept small:
// the names and then the value (for a constant, or for the lookups into Qt's namespace) follow the fixed part
// in the same allocation, the value only when there is one.
class VariablePrivate
{
public:
    static const VariablePrivate *get(const Variable &v) { return v.d_ptr ? v.d_ptr : empty(); }
    static const VariablePrivate *empty();
    // For the parser only, while the variable is compiled; null for the empty Variable.
    static VariablePrivate *mutableGet(const Variable &v) { return v.d_ptr; }

    // The parsed state of @p var, made with room for its names; throws Exception for bad text. @p whole, when
    // given, holds the same text, which a single name then shares. With @p parser the names are the ones the
    // compilation shares (copied only when it has not seen them).
    static VariablePrivate *parse(QStringView var, const QString *whole, Parser *parser);
    // The Variable that owns @p d.
    static Variable adopt(VariablePrivate *d)
    {
        Variable v;
        v.d_ptr = d;
        return v;
    }
    // Frees what parse() or embed() made.
    static void destroy(VariablePrivate *d);
    // A copy of @p from at @p place, the room of blockSize() after the first @p offset bytes of a block that an
    // expression allocated for itself and its variable: the variable's last reference frees the whole block.
    static VariablePrivate *embed(void *place, std::size_t offset, const VariablePrivate &from);
    // The bytes of this object with its names and value.
    std::size_t blockSize() const;
    bool isEmbedded() const { return m_blockOffset != 0; }

    VariablePrivate() = default;
    ~VariablePrivate();
    VariablePrivate(const VariablePrivate &) = delete;
    VariablePrivate &operator=(const VariablePrivate &) = delete;

    // Where resolve() finds its value before it copies it out and localizes it: in the context's scopes, in a
    // container reached from there, in the literal, or in @p holder when a step had to make a new value
    // (the holder is left empty otherwise: most lookups make none).
    // Null when a lookup after the first one finds nothing (resolve() then gives an invalid value without
    // localizing). @p fromScope is set when the value is the context's stored value of a single name, which
    // resolve() hands out as the context's lookup() does (a QString as an unsafe SafeString).
    const QVariant *locate(Context *c, std::optional<QVariant> *holder, bool *fromScope) const;

    // Variable::resolve(), for the library's callers that hold the private part already.
    QVariant resolve(Context *c) const;

    mutable QAtomicInt ref = 1;
    bool m_localize = false;
    // Worked out once at construction so that resolve() does no parsing: whether the lookups start at Qt's
    // namespace; then value() is the enumeration value that "Qt.<name>" stands for.
    bool m_qtNamespace = false;
    // Made from non-empty text.
    bool m_valid = false;
    // Set while compiling: whether finding nothing is expected where the variable is written.
    bool m_undefinedExpected = false;
    // Set while compiling: where the variable is written.
    int m_line = 0;
    int m_column = 0;
    int m_nameCount = 0;
    // Where this object lies in the block of the expression it was embedded in; 0 when it has a block of its own.
    quint32 m_blockOffset = 0;
    // Set while compiling: the template's name, one copy for all its variables. Null without a parser.
    QExplicitlySharedDataPointer<SharedTemplateName> m_templateName;
    QString templateName() const { return m_templateName ? m_templateName->name : QString(); }

    // The literal of a constant (what it resolves to), or the value of Qt's namespace; else invalid.
    const QVariant &value() const;
    QVariant literal() const { return m_nameCount == 0 ? value() : QVariant(); }
    bool hasLookups() const { return m_nameCount > 0; }
    // The dotted names, in the block after this object.
    const QString *names() const { return mutableNames(); }
    QStringList lookups() const { return QStringList(names(), names() + m_nameCount); }

    // Called where a lookup found nothing or a null value: reports a lookup that found nothing as the render's
    // undefined-lookup policy says. Out of the way of lookups that find their value.
    Q_NEVER_INLINE void foundNothing(Context *c) const;
    // Whether the lookups reach a value that is there but null (not reported).
    bool reachesNull(Context *c) const;

    // The lookups, only read: a Variable may be resolved on several threads at once.
    NamePath path() const { return NamePath{names(), m_nameCount}; }
    // For the parser, which shares equal names of one compilation while it compiles.
    QString *mutableNames() const { return reinterpret_cast<QString *>(const_cast<VariablePrivate *>(this) + 1); }

private:
    static VariablePrivate *create(qsizetype nameCount, bool qtNamespace);
    static std::size_t blockSize(qsizetype nameCount, bool qtNamespace);
    // Whether a value follows this object in its block: a constant's, or the one Qt's namespace gives.
    bool hasValue() const { return m_nameCount == 0 || (m_qtNamespace && m_nameCount > 1); }
    QVariant *valueSlot() const { return reinterpret_cast<QVariant *>(mutableNames() + m_nameCount); }
};

static_assert(sizeof(VariablePrivate) % alignof(QString) == 0 && sizeof(QString) % alignof(QVariant) == 0,
              "the names and the value follow the fixed part");

} // namespace Quillet

#endif
