// The parsed state of a Variable, and where its value is found without copying it.
#ifndef QUILLET_VARIABLE_P_H
#define QUILLET_VARIABLE_P_H

#include <quillet/variable.h>

#include <QtCore/QAtomicInt>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>

namespace Quillet
{

class Context;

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
class VariablePrivate
{
public:
    static const VariablePrivate *get(const Variable &v) { return v.d_ptr ? v.d_ptr : empty(); }
    static const VariablePrivate *empty();
    // For the parser only, while the variable is compiled; null for the empty Variable.
    static VariablePrivate *mutableGet(const Variable &v) { return v.d_ptr; }

    void parse(const QString &var);
    void prepareResolution();

    // Where resolve() finds its value before it copies it out and localizes it: in the context's scopes, in a
    // container reached from there, in the literal, or in @p holder when a step had to make a new value
    // (the holder is left empty otherwise: most lookups make none).
    // Null when a lookup after the first one finds nothing (resolve() then gives an invalid value without
    // localizing). @p fromScope is set when the value is the context's stored value of a single name, which
    // resolve() hands out as the context's lookup() does (a QString as an unsafe SafeString).
    const QVariant *locate(Context *c, std::optional<QVariant> *holder, bool *fromScope) const;

    // Variable::resolve(), for the library's callers that hold the private part already.
    QVariant resolve(Context *c) const;

    // One of these is made per variable of a template (and per filter argument), so it is kept small: a
    // constant has no lookups and a lookup has no literal, so one value serves for both kinds.
    mutable QAtomicInt ref = 1;
    bool m_localize = false;
    // Worked out once at construction so that resolve() does no parsing: whether the lookups start at Qt's
    // namespace; then m_value is the enumeration value that "Qt.<name>" stands for.
    bool m_qtNamespace = false;
    // Made from non-empty text.
    bool m_valid = false;
    QStringList m_lookups;
    // The literal of a constant (what it resolves to), or the value of Qt's namespace; else invalid.
    QVariant m_value;

    QVariant literal() const { return m_lookups.isEmpty() ? m_value : QVariant(); }

    // Called where a lookup found nothing or a null value: reports a lookup that found nothing as the render's
    // undefined-lookup policy says. Out of the way of lookups that find their value.
    Q_NEVER_INLINE void foundNothing(Context *c) const;
    // Whether the lookups reach a value that is there but null (not reported).
    bool reachesNull(Context *c) const;

    // Set while compiling: where the variable is written, and whether finding nothing is expected there.
    QString m_templateName;
    int m_line = 0;
    int m_column = 0;
    bool m_undefinedExpected = false;

    // The lookups, only read: a Variable may be resolved on several threads at once.
    NamePath path() const { return NamePath{m_lookups.constData(), m_lookups.size()}; }
};

} // namespace Quillet

#endif
