// FilterExpression: parsing "variable|filter:argument|..." and applying the filter chain.
#include <quillet/filterexpression.h>

#include "core/parser_p.h"
#include "values/filterexpression_p.h"
#include "values/filtererrors_p.h"
#include "values/util_p.h"
#include "values/variable_p.h"
#include "values/variant_p.h"

#include <quillet/context.h>
#include <quillet/exception.h>
#include <quillet/filter.h>
#include <quillet/node.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/safestring.h>
#include <quillet/util.h>

#include <QtCore/QRegularExpression>

#include <memory>
#include <new>
#include <optional>

using namespace Quillet;

namespace Quillet
{

struct FilterApplication {
    QSharedPointer<Filter> filter;
    QString name;
    Variable argument;
    // A literal argument resolves the same way in every render, so it is
    // prepared once here; valid only when prepared.
    QVariant constantArgument;
    // Whether the filter is a PlainTextFilter, asked once here rather than per render.
    bool takesPlainText = false;
};

// The filters of an expression as one range, in the order written.
struct FilterRange {
    const FilterApplication *first;
    qsizetype count;
    const FilterApplication *begin() const { return first; }
    const FilterApplication *end() const { return first + count; }
    qsizetype size() const { return count; }
    bool isEmpty() const { return count == 0; }
    const FilterApplication &constLast() const { return first[count - 1]; }
};

// One is made per variable tag of a template (and per expression of a tag), so it holds only what resolving
// reads, in one block: the filters follow the fixed part. Nothing changes it after parsing, so copies share
// it (counted by `ref`, as a Variable's state is). Empty expressions share one state that is never counted,
// so a resolution needs no test for a missing one and copying an empty expression touches no shared counter.
// The filters' names, asked for by tools only, are with their filters.
class FilterExpressionPrivate
{
public:
    static const FilterExpressionPrivate *get(const FilterExpression &e) { return e.d_ptr; }
    static FilterExpressionPrivate *empty()
    {
        // Never destroyed: expressions held in statics may outlive any static of this file.
        static FilterExpressionPrivate *const none = new FilterExpressionPrivate;
        return none;
    }

    // The state of @p variable followed by @p filters, which are moved in. The variable is copied into the same
    // block, since every resolution reads both: one allocation, and the two are read from neighbouring memory.
    static FilterExpressionPrivate *create(const Variable &variable, FilterApplication *filters, qsizetype count)
    {
        const VariablePrivate *v = VariablePrivate::mutableGet(variable);
        const size_t variableSize = v ? v->blockSize() : 0;
        void *block = ::operator new(sizeof(FilterExpressionPrivate) + variableSize
                                     + size_t(count) * sizeof(FilterApplication));
        auto *d = new (block) FilterExpressionPrivate;
        if (v)
            d->m_variable = VariablePrivate::adopt(VariablePrivate::embed(d + 1, sizeof(FilterExpressionPrivate), *v));
        d->m_filters = reinterpret_cast<FilterApplication *>(static_cast<char *>(block) + sizeof(FilterExpressionPrivate)
                                                              + variableSize);
        std::uninitialized_move_n(filters, count, d->m_filters);
        d->m_filterCount = count;
        return d;
    }

    static void acquire(const FilterExpressionPrivate *d)
    {
        if (d != empty())
            d->ref.ref();
    }

    static void release(const FilterExpressionPrivate *d)
    {
        if (d == empty() || d->ref.deref())
            return;
        auto *self = const_cast<FilterExpressionPrivate *>(d);
        std::destroy_n(self->m_filters, self->m_filterCount);
        VariablePrivate *v = VariablePrivate::mutableGet(self->m_variable);
        if (v && v->isEmbedded()) {
            // Copies of the variable may outlive the expression: the variable's last reference frees the block.
            if (!v->ref.deref())
                VariablePrivate::destroy(v);
            return;
        }
        self->~FilterExpressionPrivate();
        ::operator delete(self);
    }

    FilterExpressionPrivate() = default;
    ~FilterExpressionPrivate() = default;
    FilterExpressionPrivate(const FilterExpressionPrivate &) = delete;
    FilterExpressionPrivate &operator=(const FilterExpressionPrivate &) = delete;

    bool hasFilters() const { return m_filterCount != 0; }
    FilterRange filters() const { return FilterRange{m_filters, m_filterCount}; }

    // VariablePrivate::locate() of the variable.
    const QVariant *locate(Context *c, std::optional<QVariant> *holder, bool *fromScope) const
    {
        return VariablePrivate::get(m_variable)->locate(c, holder, fromScope);
    }

    // Variable::resolve() of the variable.
    QVariant resolveVariable(Context *c) const { return VariablePrivate::get(m_variable)->resolve(c); }

    static QVarLengthArray<Variable, 4> variables(const FilterExpression &expression);

    mutable QAtomicInt ref = 1;
    // Read first by every resolution, so it comes first.
    qsizetype m_filterCount = 0;
    // In the block after this object, or the empty state's.
    Variable m_variable;
    // In the block after the variable.
    FilterApplication *m_filters = nullptr;
};

static_assert(sizeof(FilterExpressionPrivate) % alignof(QString) == 0 && alignof(FilterApplication) <= alignof(QString)
                  && alignof(QVariant) <= alignof(QString),
              "the variable and the filters follow the fixed part");

} // namespace Quillet

namespace
{

// Each match of the pattern is one piece of the expression, the alternatives tried in this order ("^": only
// at the very start of the text; letters and digits are ASCII):
//   piece     = ^constant | ^localized | ^name | number | filter | ":" argument
//   argument  = constant | localized | name | number | filter
//   constant  = '"' { character - ( '"' | "\" ) | escape } '"' | "'" { character - ( "'" | "\" ) | escape } "'"
//   escape    = "\" ( character - newline )
//   localized = "_(" ( constant | number | name ) ")"
//   name      = nameChar { nameChar }                            nameChar = letter | digit | "_" | "."
//   number    = [ "-" | "+" | "." ] digit { digit | "." | "e" }
//   filter    = "|" wordChar { wordChar }                        wordChar = letter | digit | "_"
QString buildPattern()
{
    // Possessive runs and loops match what plain ones would (what follows them
    // can never use a character they give back), without one backtracking frame
    // per escape, so a string of many escapes cannot exhaust the matcher's stack.
    const QString doubleQuoted = QStringLiteral(R"("[^"\\]*+(?:\\.[^"\\]*+)*+")");
    const QString singleQuoted = QStringLiteral(R"('[^'\\]*+(?:\\.[^'\\]*+)*+')");
    const QString number = QStringLiteral(R"([-+\.]?\d[\d\.e]*)");
    const QString name = QStringLiteral("[abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.]+");
    const QString open = QRegularExpression::escape(QStringLiteral("_("));
    const QString close = QRegularExpression::escape(QStringLiteral(")"));
    const QString filterSep = QRegularExpression::escape(QStringLiteral("|"));
    const QString argSep = QRegularExpression::escape(QStringLiteral(":"));

    const QString constant = QLatin1String("(?:") + doubleQuoted + QLatin1Char('|') + singleQuoted + QLatin1Char(')');
    const QString localized = QLatin1String("(?:") + open + doubleQuoted + close + QLatin1Char('|') + open
        + singleQuoted + close + QLatin1Char('|') + open + number + close + QLatin1Char('|') + open + name + close
        + QLatin1Char(')');

    const QString pattern = QLatin1Char('^') + constant + QLatin1String("|^") + localized + QLatin1String("|^") + name
        + QLatin1Char('|') + number + QLatin1Char('|') + filterSep + QLatin1String("\\w+|") + argSep
        + QLatin1String("(?:") + constant + QLatin1Char('|') + localized + QLatin1Char('|') + name + QLatin1Char('|')
        + number + QLatin1Char('|') + filterSep + QLatin1String("\\w+)");
    return pattern;
}

// Built and compiled once per process (the static's initialisation is
// thread-safe); callers match with their own copy, which shares the compiled
// code, so concurrent compilations never use one object at once.
QRegularExpression filterPattern()
{
    static const QRegularExpression re = [] {
        QRegularExpression r(buildPattern());
        r.optimize();
        return r;
    }();
    return re;
}

// Characters of the pattern's word class (filter names) and of its name alternative.
bool isWordChar(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

bool isNameChar(char16_t u)
{
    return isWordChar(u) || u == u'.';
}

// Only characters of the pattern's name alternative.
bool holdsNameCharactersOnly(QStringView text)
{
    for (const QChar ch : text) {
        if (!isNameChar(ch.unicode()))
            return false;
    }
    return true;
}

// The end of the text quoted at @p pos ("text" or 'text', without backslashes), or -1 when there is none.
qsizetype plainQuotedEnd(const char16_t *data, qsizetype pos, qsizetype size)
{
    if (pos >= size || (data[pos] != u'"' && data[pos] != u'\''))
        return -1;
    const char16_t quote = data[pos++];
    while (pos < size && data[pos] != quote && data[pos] != u'\\')
        ++pos;
    return pos < size && data[pos] == quote ? pos + 1 : -1;
}

// The pieces the pattern cuts from the common forms, found without running it: a name or quoted text, then
// filters "|word" with arguments ":name", ":"text"" or ':'text'' (quoted text without backslashes). Each
// piece is the one the pattern's first matching alternative takes there, so handling them gives the same
// result; false for anything else, which is left to the pattern.
bool splitCommonForm(QStringView text, QVarLengthArray<std::pair<qsizetype, qsizetype>, 8> *pieces)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    qsizetype pos = size > 0 ? plainQuotedEnd(data, 0, size) : -1;
    if (pos < 0) {
        pos = 0;
        while (pos < size && isNameChar(data[pos]))
            ++pos;
    }
    if (pos == 0)
        return false;
    pieces->append({0, pos});
    while (pos < size) {
        const qsizetype start = pos++;
        if (data[start] == u'|') {
            while (pos < size && isWordChar(data[pos]))
                ++pos;
            if (pos == start + 1)
                return false;
        } else if (data[start] == u':' && pos < size) {
            const char16_t first = data[pos];
            if (first == u'"' || first == u'\'') {
                pos = plainQuotedEnd(data, pos, size);
                if (pos < 0)
                    return false;
            } else {
                while (pos < size && isNameChar(data[pos]))
                    ++pos;
                if (pos == start + 1)
                    return false;
            }
        } else {
            return false;
        }
        pieces->append({start, pos - start});
    }
    return true;
}

// Messages of this file, each built in one place.
Exception someCharactersError(const QString &skipped)
{
    return Exception(TagSyntaxError, QStringLiteral("Could not parse some characters: \"%1\"").arg(skipped));
}

Exception remainderError(const QString &remainder, const QString &whole)
{
    return Exception(TagSyntaxError, QStringLiteral("Could not parse the remainder, %1 from %2").arg(remainder, whole));
}

Exception missingArgumentError(const QString &filterName)
{
    return Exception(EmptyVariableError, QStringLiteral("Missing argument to filter: %1").arg(filterName));
}

// What a filter without an argument is handed.
const QVariant &noArgument()
{
    static const QVariant none;
    return none;
}

// The argument as filters receive it: text as a SafeString, marked safe when
// it was written as a literal; other values (numbers, lists, objects, empty
// text) as they resolved.
QVariant prepareArgument(const QVariant &resolved, bool constant)
{
    const int type = typeIdOf(resolved);
    if (type != safeStringTypeId() && type != QMetaType::QString)
        return resolved;
    SafeString s = type == safeStringTypeId() ? *static_cast<const SafeString *>(resolved.constData())
                                              : SafeString(*static_cast<const QString *>(resolved.constData()),
                                                           SafeString::NotSafe);
    if (s.string().isEmpty())
        return resolved;
    if (constant)
        s.setSafety(SafeString::Safe);
    return QVariant::fromValue(s);
}

} // namespace

namespace
{
// Gives every variable of the expression its position, and tells the parser about them.
void prepareExpressionLookups(Parser *parser, const Variable &variable, const FilterApplication *filters, qsizetype count)
{
    // The value of an expression that falls back to another is expected to be missing at times.
    bool fallback = false;
    for (qsizetype i = 0; i < count; ++i)
        fallback = fallback || filters[i].name == QLatin1String("default")
            || filters[i].name == QLatin1String("default_if_none");
    Quillet::prepareLookups(parser, variable, fallback);
    for (qsizetype i = 0; i < count; ++i)
        Quillet::prepareLookups(parser, filters[i].argument, false);
}
} // namespace

FilterExpression::FilterExpression()
    : d_ptr(FilterExpressionPrivate::empty())
{
}

namespace
{
// The state of the expression @p varString; @p whole is the same text as a QString when the caller has one, which
// a name that is the whole text may then share.
FilterExpressionPrivate *parseExpression(QStringView varString, const QString *whole, Parser *parser)
{
    // The pieces are collected here and moved into one block once their number is known.
    Variable variable;
    QVarLengthArray<FilterApplication, 4> filters;
    const auto finish = [&] {
        // The compilation keeps copies of the variable it was told about: the one in the expression's block.
        FilterExpressionPrivate *d = FilterExpressionPrivate::create(variable, filters.data(), filters.size());
        variable = Variable();
        try {
            prepareExpressionLookups(parser, d->m_variable, d->filters().first, d->m_filterCount);
        } catch (...) {
            FilterExpressionPrivate::release(d);
            throw;
        }
        return d;
    };

    // The names of the expression's variables are the ones the compilation shares: parts of the text are
    // looked up without copying them out first.
    const auto parseVariable = [parser](QStringView text, const QString *whole) {
        return VariablePrivate::adopt(VariablePrivate::parse(text, whole, parser));
    };

    // Most expressions are a bare name or number. The pattern would take such
    // a text whole through its name alternative, so the match is skipped.
    if (holdsNameCharactersOnly(varString)) {
        if (!varString.isEmpty())
            variable = parseVariable(varString, whole);
        return finish();
    }

    // One piece of the expression, as the pattern matched it at @p start.
    const auto handle = [&](qsizetype start, QStringView piece) {
        if (piece.startsWith(QLatin1Char('|'))) {
            const QString name = sharedName(parser, piece.mid(1));
            if (!parser)
                throw unknownFilterError(name);
            FilterApplication application;
            application.filter = parser->getFilter(name);
            application.takesPlainText = dynamic_cast<const PlainTextFilter *>(application.filter.data()) != nullptr;
            application.name = name;
            filters.append(std::move(application));
        } else if (piece.startsWith(QLatin1Char(':'))) {
            if (filters.isEmpty() || filters.last().argument.isValid())
                throw remainderError(varString.mid(start).toString(), varString.toString());
            const QStringView argText = piece.mid(1);
            if (argText.startsWith(QLatin1Char('|')))
                throw missingArgumentError(filters.last().name);
            FilterApplication &last = filters.last();
            last.argument = parseVariable(argText, nullptr);
            if (last.argument.isConstant() && !last.argument.isLocalized()) {
                const QVariant literal = last.argument.literal();
                const QVariant value = isSafeString(literal) ? QVariant::fromValue(getSafeString(literal)) : literal;
                last.constantArgument = prepareArgument(value, true);
            }
        } else {
            variable = parseVariable(piece, piece.size() == varString.size() ? whole : nullptr);
        }
    };

    QVarLengthArray<std::pair<qsizetype, qsizetype>, 8> pieces;
    if (splitCommonForm(varString, &pieces)) {
        for (const auto &[start, length] : std::as_const(pieces))
            handle(start, varString.mid(start, length));
        return finish();
    }

    qsizetype pos = 0;
    const QRegularExpression pattern = filterPattern();
    QRegularExpressionMatchIterator it = pattern.globalMatch(varString);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart();
        if (start != pos)
            throw someCharactersError(varString.mid(pos, start - pos).toString());
        handle(start, match.capturedView());
        pos = start + match.capturedLength();
    }
    if (pos < varString.size())
        throw remainderError(varString.mid(pos).toString(), varString.toString());
    return finish();
}
} // namespace

FilterExpression::FilterExpression(const QString &varString, Parser *parser)
    : d_ptr(parseExpression(varString, &varString, parser))
{
}

FilterExpression::FilterExpression(QStringView varString, Parser *parser)
    : d_ptr(parseExpression(varString, nullptr, parser))
{
}

FilterExpression::FilterExpression(const FilterExpression &other)
    : d_ptr(other.d_ptr)
{
    FilterExpressionPrivate::acquire(d_ptr);
}

FilterExpression &FilterExpression::operator=(const FilterExpression &other)
{
    // Taken before the old state is let go, which may be the same.
    FilterExpressionPrivate::acquire(other.d_ptr);
    FilterExpressionPrivate::release(d_ptr);
    d_ptr = other.d_ptr;
    return *this;
}

FilterExpression::~FilterExpression()
{
    FilterExpressionPrivate::release(d_ptr);
}

bool FilterExpression::isValid() const
{
    const FilterExpressionPrivate *d = FilterExpressionPrivate::get(*this);
    return d->m_variable.isValid();
}

Variable FilterExpression::variable() const
{
    const FilterExpressionPrivate *d = FilterExpressionPrivate::get(*this);
    return d->m_variable;
}

QStringList FilterExpression::filters() const
{
    const FilterExpressionPrivate *d = FilterExpressionPrivate::get(*this);
    QStringList names;
    names.reserve(d->filters().size());
    for (const FilterApplication &application : d->filters())
        names.append(application.name);
    return names;
}

QVariant FilterExpression::resolveValue(OutputStream *escapeStream, Context *c, bool toWrite) const
{
    const FilterExpressionPrivate *d = FilterExpressionPrivate::get(*this);
    QVariant value = d->resolveVariable(c);
    if (!d->hasFilters())
        return value;

    const bool autoEscape = c->autoEscape();
    // One stream for the whole chain: the filters escape through it, and resolving an argument uses none.
    const Filter::StreamScope streamScope(escapeStream);
    const FilterApplication *const last = &d->filters().constLast();
    for (const FilterApplication &application : d->filters()) {
        const Filter *filter = application.filter.data();

        // A literal argument is handed over as prepared, not copied per render; without an argument the
        // filter is handed an invalid one.
        std::optional<QVariant> resolvedArgument;
        const bool constant = holdsValue(application.constantArgument);
        if (!constant) {
            const VariablePrivate *argumentVariable = VariablePrivate::get(application.argument);
            if (argumentVariable->m_valid)
                resolvedArgument = prepareArgument(argumentVariable->resolve(c),
                                                   !argumentVariable->hasLookups()
                                                       && !argumentVariable->value().isNull());
        }
        const QVariant &argument =
            constant ? application.constantArgument : resolvedArgument ? *resolvedArgument : noArgument();

        // The marks of the input, read without converting it to text: only a
        // SafeString carries any (getSafeString of anything else is NotSafe,
        // not flagged).
        bool beforeSafe = false;
        bool beforeNeedsEscape = false;
        if (typeIdOf(value) == safeStringTypeId()) {
            const SafeString *before = static_cast<const SafeString *>(value.constData());
            beforeSafe = before->isSafe();
            beforeNeedsEscape = before->needsEscape();
        }

        // Swapped in rather than assigned: the old value leaves with the result holder, and no emptied
        // temporary is left to destroy.
        QVariant result = filter->applyFilter(value, argument, autoEscape);
        value.swap(result);

        int type = typeIdOf(value);
        if (changesAsTemplateValue(type)) {
            value = templateValue(value);
            type = typeIdOf(value);
        }
        if (type == safeStringTypeId()) {
            // Re-wrapped only when a mark changes: an unchanged SafeString is already what re-wrapping gives.
            const SafeString *returned = static_cast<const SafeString *>(value.constData());
            const bool makeSafe = beforeSafe && filter->isSafe();
            if ((makeSafe && !returned->isSafe())
                || (!makeSafe && beforeNeedsEscape && !returned->isSafe() && !returned->needsEscape())) {
                SafeString result = *returned;
                if (makeSafe)
                    result.setSafety(SafeString::Safe);
                else
                    result.setNeedsEscape(true);
                value = QVariant::fromValue(result);
            }
        } else if (type == QMetaType::QString) {
            const bool makeSafe = beforeSafe && filter->isSafe();
            // Text that carries no mark is the unsafe SafeString it would become, both when it is written at
            // once and for a next filter that reads a QString as such: it stays the QString it is.
            if (!makeSafe && !beforeNeedsEscape
                && (&application == last ? toWrite : (&application + 1)->takesPlainText))
                continue;
            SafeString result = getSafeString(value);
            if (makeSafe)
                result.setSafety(SafeString::Safe);
            else if (beforeNeedsEscape)
                result.setNeedsEscape(true);
            value = QVariant::fromValue(result);
        }
    }
    return value;
}

QVariant FilterExpression::resolve(OutputStream *stream, Context *c) const
{
    const QVariant value = resolveValue(stream, c);
    (*stream) << getSafeString(value).string();
    return value;
}

QVariant FilterExpression::resolve(Context *c) const
{
    const FilterExpressionPrivate *d = FilterExpressionPrivate::get(*this);
    if (!d->hasFilters())
        return d->resolveVariable(c);
    // A stream without a device, which filters only escape through: the
    // value is not turned into text at all, and being process-wide it never
    // leaves a dangling pointer in the filters. It has no state to share.
    static OutputStream nowhere;
    return resolveValue(&nowhere, c);
}

QVariantList FilterExpression::toList(Context *c) const
{
    const QVariant value = resolve(c);
    if (!QMetaType::canConvert(value.metaType(), QMetaType::fromType<QVariantList>()))
        return QVariantList();
    return value.value<QVariantList>();
}

void FilterExpression::renderValue(OutputStream *stream, Context *c, const Node *node) const
{
    const FilterExpressionPrivate *d = FilterExpressionPrivate::get(*this);
    if (!d->hasFilters() && !VariablePrivate::get(d->m_variable)->m_localize) {
        // A QString stored in the context is written as the unsafe SafeString that resolve() would make of it
        // is: escaped exactly when auto-escaping is on.
        std::optional<QVariant> holder;
        bool fromScope;
        const QVariant *found = d->locate(c, &holder, &fromScope);
        if (found && found->isValid())
            node->streamValueInContext(stream, *found, c);
        else
            VariablePrivate::get(d->m_variable)->foundNothing(c);
        return;
    }
    // Filters escape through the render's own stream, so an application's
    // stream subclass decides how they escape; the chain writes nothing
    // itself, the value is written once below.
    const QVariant value = resolveValue(stream, c, true);
    if (value.isValid())
        node->streamValueInContext(stream, value, c);
}

bool FilterExpression::isTrue(Context *c) const
{
    const FilterExpressionPrivate *d = FilterExpressionPrivate::get(*this);
    if (!d->hasFilters() && !VariablePrivate::get(d->m_variable)->m_localize) {
        // The truth of a stored QString is that of the SafeString resolve() would make of it.
        std::optional<QVariant> holder;
        bool fromScope;
        const QVariant *found = d->locate(c, &holder, &fromScope);
        if (!found || !holdsValue(*found)) {
            VariablePrivate::get(d->m_variable)->foundNothing(c);
            return false;
        }
        return variantIsTrue(*found);
    }
    return variantIsTrue(resolve(c));
}

QVarLengthArray<Variable, 4> Quillet::variablesOf(const FilterExpression &expression)
{
    return FilterExpressionPrivate::variables(expression);
}

QVarLengthArray<Variable, 4> FilterExpressionPrivate::variables(const FilterExpression &expression)
{
    const FilterExpressionPrivate *d = get(expression);
    QVarLengthArray<Variable, 4> variables;
    if (d->m_variable.isValid())
        variables.append(d->m_variable);
    for (const FilterApplication &application : d->filters()) {
        if (application.argument.isValid())
            variables.append(application.argument);
    }
    return variables;
}
