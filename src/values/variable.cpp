// Variable: parsing of operands into constants or lookup chains, and their resolution in a Context.
#include "values/variable_p.h"

#include "core/context_p.h"
#include "core/parser_p.h"
#include "values/util_p.h"
#include "values/variant_p.h"

#include <quillet/abstractlocalizer.h>
#include <quillet/context.h>
#include <quillet/exception.h>
#include <quillet/metatype.h>
#include <quillet/safestring.h>
#include <quillet/util.h>

#include <QtCore/QLocale>
#include <QtCore/QMetaEnum>

#include <memory>
#include <new>

namespace Quillet
{

namespace
{

// The enumeration or enumeration key of Qt's namespace called @p name: the
// first match in index order, an enumeration's own name before its keys.
QVariant qtNamespaceEnum(const QString &name)
{
    const QMetaObject &mo = Qt::staticMetaObject;
    for (int i = 0, count = mo.enumeratorCount(); i < count; ++i) {
        const QMetaEnum me = mo.enumerator(i);
        if (name == QLatin1String(me.name()))
            return QVariant::fromValue(MetaEnumVariable(me, -1));
        for (int k = 0, keys = me.keyCount(); k < keys; ++k) {
            if (name == QLatin1String(me.key(k)))
                return QVariant::fromValue(MetaEnumVariable(me, me.value(k)));
        }
    }
    return QVariant();
}

// False when the C locale cannot read @p text as a number: it starts with a quote, an underscore, or a letter
// and is not "inf" or "nan" in any case (the only words the locale reads; it skips white space after them).
// Names are most operands, and the locale's parsers are slow to refuse them.
bool mayBeNumber(QStringView text)
{
    if (text.isEmpty())
        return true;
    const char16_t first = text.front().unicode();
    if (first == u'"' || first == u'\'' || first == u'_')
        return false;
    const char16_t lower = first | 0x20;
    if (lower >= u'a' && lower <= u'z') {
        if (lower != u'i' && lower != u'n')
            return false;
        const QStringView word = text.trimmed();
        return word.compare(u"inf", Qt::CaseInsensitive) == 0 || word.compare(u"nan", Qt::CaseInsensitive) == 0;
    }
    return true;
}

// The value stored under @p key in @p map, or null. The objects of JSON data hold a few keys, mostly of
// different lengths: walking them in order with a test that refuses another length at once costs half of the
// tree's descent, which orders the text at every level and once more at the end. A larger map is searched
// through the render's cache when there is one.
const QVariant *findInMap(const QVariantMap &map, const QString &key, MapLookupCache *cache)
{
    constexpr qsizetype maxScanned = 8;
    if (map.size() <= maxScanned) {
        for (auto it = map.cbegin(), end = map.cend(); it != end; ++it) {
            if (sameText(it.key(), key))
                return &it.value();
        }
        return nullptr;
    }
    if (cache)
        return cache->find(map, key);
    const auto it = map.constFind(key);
    return it == map.cend() ? nullptr : &it.value();
}

} // namespace

std::size_t VariablePrivate::blockSize(qsizetype nameCount, bool qtNamespace)
{
    const bool withValue = nameCount == 0 || (qtNamespace && nameCount > 1);
    return sizeof(VariablePrivate) + (withValue ? sizeof(QVariant) : 0) + size_t(nameCount) * sizeof(QString);
}

std::size_t VariablePrivate::blockSize() const
{
    return blockSize(m_nameCount, m_qtNamespace);
}

VariablePrivate *VariablePrivate::create(qsizetype nameCount, bool qtNamespace)
{
    void *block = ::operator new(blockSize(nameCount, qtNamespace));
    auto *d = new (block) VariablePrivate;
    d->m_qtNamespace = qtNamespace;
    d->m_nameCount = int(nameCount);
    std::uninitialized_default_construct_n(d->mutableNames(), nameCount);
    if (d->hasValue())
        new (d->valueSlot()) QVariant;
    return d;
}

const QVariant &VariablePrivate::value() const
{
    static const QVariant invalid;
    return hasValue() ? *valueSlot() : invalid;
}

VariablePrivate *VariablePrivate::embed(void *place, std::size_t offset, const VariablePrivate &from)
{
    Q_ASSERT(offset > 0);
    auto *d = new (place) VariablePrivate;
    d->m_localize = from.m_localize;
    d->m_qtNamespace = from.m_qtNamespace;
    d->m_valid = from.m_valid;
    d->m_undefinedExpected = from.m_undefinedExpected;
    d->m_line = from.m_line;
    d->m_column = from.m_column;
    d->m_nameCount = from.m_nameCount;
    d->m_blockOffset = quint32(offset);
    d->m_templateName = from.m_templateName;
    std::uninitialized_copy_n(from.names(), from.m_nameCount, d->mutableNames());
    if (from.hasValue())
        new (d->valueSlot()) QVariant(*from.valueSlot());
    return d;
}

void VariablePrivate::destroy(VariablePrivate *d)
{
    const std::size_t offset = d->m_blockOffset;
    d->~VariablePrivate();
    ::operator delete(reinterpret_cast<char *>(d) - offset);
}

VariablePrivate::~VariablePrivate()
{
    if (hasValue())
        valueSlot()->~QVariant();
    std::destroy_n(mutableNames(), m_nameCount);
}

namespace
{
struct Destroy {
    void operator()(VariablePrivate *d) const { VariablePrivate::destroy(d); }
};
using Owned = std::unique_ptr<VariablePrivate, Destroy>;
} // namespace

VariablePrivate *VariablePrivate::parse(QStringView var, const QString *whole, Parser *parser)
{
    bool localize = false;
    QStringView text = var;

    if (text.startsWith(QLatin1String("_("))) {
        localize = true;
        // The closing character is dropped whatever it is.
        text = text.mid(2, text.size() - 3);
        whole = nullptr;
    }

    if (text.endsWith(QLatin1Char('.')))
        throw Exception(TagSyntaxError, QStringLiteral("Variable may not end with a dot: %1").arg(text));

    const auto constant = [&](QVariant value) {
        VariablePrivate *d = create(0, false);
        d->m_valid = !var.isEmpty();
        d->m_localize = localize;
        *d->valueSlot() = std::move(value);
        return d;
    };

    if (mayBeNumber(text)) {
        const QLocale c = QLocale::c();
        bool ok = false;
        const int intValue = c.toInt(text, &ok);
        if (ok)
            return constant(intValue);
        const double doubleValue = c.toDouble(text, &ok);
        if (ok)
            return constant(doubleValue);
    }

    if (text.startsWith(QLatin1Char('"')) || text.startsWith(QLatin1Char('\'')))
        return constant(QVariant::fromValue(
            markSafe(SafeString(unescapeStringLiteral(text.toString()), SafeString::NotSafe))));

    // One pass finds the dots and a name that starts with an underscore (at the start or after a dot).
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    qsizetype dots = 0;
    bool underscore = size > 0 && data[0] == u'_';
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == u'.') {
            ++dots;
            underscore = underscore || (i + 1 < size && data[i + 1] == u'_');
        }
    }
    if (underscore)
        throw Exception(TagSyntaxError,
                        QStringLiteral("Variables and attributes may not begin with underscores: %1").arg(text));

    // What text.split('.') gives (empty parts kept), without the general splitter's cost per call. Lookups
    // into Qt's namespace keep the enumeration value that their second name stands for.
    const bool qtNamespace = size >= 2 && data[0] == u'Q' && data[1] == u't' && (size == 2 || data[2] == u'.');
    Owned d(create(dots + 1, qtNamespace));
    d->m_valid = !var.isEmpty();
    d->m_localize = localize;
    QString *names = d->mutableNames();
    if (dots == 0) {
        names[0] = whole ? sharedName(parser, *whole) : sharedName(parser, text);
    } else {
        qsizetype start = 0;
        for (qsizetype i = 0; i < size; ++i) {
            if (data[i] == u'.') {
                *names++ = sharedName(parser, text.mid(start, i - start));
                start = i + 1;
            }
        }
        *names = sharedName(parser, text.mid(start));
    }
    if (d->hasValue())
        *d->valueSlot() = qtNamespaceEnum(d->names()[1]);
    return d.release();
}

const VariablePrivate *VariablePrivate::empty()
{
    // Made once with its invalid value and never freed, like any other process-wide constant.
    static const VariablePrivate *const none = create(0, false);
    return none;
}

Variable::Variable()
    : d_ptr(nullptr)
{
}

Variable::Variable(const QString &var)
    : d_ptr(VariablePrivate::parse(var, &var, nullptr))
{
}

Variable::Variable(const Variable &other)
    : d_ptr(other.d_ptr)
{
    if (d_ptr)
        d_ptr->ref.ref();
}

Variable::~Variable()
{
    if (d_ptr && !d_ptr->ref.deref())
        VariablePrivate::destroy(d_ptr);
}

Variable &Variable::operator=(const Variable &other)
{
    // Taken before the old state is let go, which may be the same.
    if (other.d_ptr)
        other.d_ptr->ref.ref();
    if (d_ptr && !d_ptr->ref.deref())
        VariablePrivate::destroy(d_ptr);
    d_ptr = other.d_ptr;
    return *this;
}

bool Variable::isValid() const
{
    return VariablePrivate::get(*this)->m_valid;
}

bool Variable::isConstant() const
{
    return !VariablePrivate::get(*this)->literal().isNull();
}

bool Variable::isTrue(Context *c) const
{
    const VariablePrivate *d = VariablePrivate::get(*this);
    if (d->m_localize)
        return variantIsTrue(resolve(c));
    // The truth of a stored QString is that of the SafeString resolve() would make of it.
    std::optional<QVariant> holder;
    bool fromScope;
    const QVariant *found = d->locate(c, &holder, &fromScope);
    if (!found || !holdsValue(*found)) {
        d->foundNothing(c);
        return false;
    }
    return variantIsTrue(*found);
}

namespace
{

// The step into @p current (of type @p type) by @p key when no key of a map or hash was found in place: it may
// still name one of the container's attributes, which is read without searching the container again.
QVariant missedStep(const QVariant &current, int type, const QString &key)
{
    if (type == QMetaType::QVariantHash)
        return mapAttributeLookup(*static_cast<const QVariantHash *>(current.constData()), key);
    if (type == QMetaType::QVariantMap)
        return mapAttributeLookup(*static_cast<const QVariantMap *>(current.constData()), key);
    return MetaType::lookup(current, key);
}

// Steps from @p current through the names of @p path from @p next on; null when a step finds nothing.
const QVariant *stepNames(const QVariant *current, const NamePath &path, qsizetype next,
                          std::optional<QVariant> *holder, MapLookupCache *cache)
{
    // A key found in a hash or map is stepped into in place: the container stays owned by the context (or by
    // `holder`, or by a container they hold), and nothing is copied on the way. A value made by a step
    // replaces the holder's only after the step, which may read from it.
    for (; next < path.size; ++next) {
        const QString &key = path.names[next];
        const QVariant *inPlace = nullptr;
        const int type = typeIdOf(*current);
        if (type == QMetaType::QVariantHash) {
            const auto &hash = *static_cast<const QVariantHash *>(current->constData());
            const auto it = hash.constFind(key);
            if (it != hash.cend())
                inPlace = &it.value();
        } else if (type == QMetaType::QVariantMap) {
            inPlace = findInMap(*static_cast<const QVariantMap *>(current->constData()), key, cache);
        }
        if (inPlace) {
            if (!holdsValue(*inPlace))
                return nullptr;
            current = inPlace;
            continue;
        }
        QVariant stepped = missedStep(*current, type, key);
        if (!stepped.isValid())
            return nullptr;
        current = &holder->emplace(std::move(stepped));
        // What a step makes (a property's map, JSON converted) is new at every lookup: an entry for a map in it
        // could never be found again, and would only keep it alive and put out one that can.
        cache = nullptr;
    }
    // A JSON value that an application put into its own container is handed out as what it stands for (further
    // steps into it went through MetaType::lookup(), which converts only what it finds).
    if (changesAsTemplateValue(typeIdOf(*current))) {
        QVariant converted = templateValue(*current);
        if (!converted.isValid())
            return nullptr;
        current = &holder->emplace(std::move(converted));
    }
    return current;
}

// Where the value of @p path is, without copying it out: the first name is looked up in the context's
// scopes, the others step into the value found so far (see VariablePrivate::locate()).
const QVariant *locateNames(Context *c, const NamePath &path, std::optional<QVariant> *holder, bool *fromScope)
{
    // A null context holds no names.
    ContextPrivate *cd = c ? ContextPrivate::get(c) : nullptr;
    const QVariant *current = cd ? cd->find(path.names[0]) : nullptr;
    if (path.size == 1) {
        // A name no scope holds resolves to an invalid value, which is still localized.
        static const QVariant invalid;
        *fromScope = current != nullptr;
        return current ? current : &invalid;
    }
    *fromScope = false;
    if (!current)
        return nullptr;
    // The steps start from what the context's lookup() gives, which is a SafeString for a QString.
    if (typeIdOf(*current) == QMetaType::QString)
        current = &holder->emplace(ContextPrivate::handedOut(*current));
    // The cache lives for one render: outside one, nothing would let go of the maps it keeps.
    return stepNames(current, path, 1, holder, cd->m_renderDepth > 0 ? &cd->m_mapLookups : nullptr);
}

} // namespace

const QVariant *VariablePrivate::locate(Context *c, std::optional<QVariant> *holder, bool *fromScope) const
{
    *fromScope = false;
    if (!hasLookups())
        return &value();
    if (m_qtNamespace) {
        if (!value().isValid())
            return nullptr;
        return stepNames(&value(), path(), 2, holder, nullptr);
    }
    return locateNames(c, path(), holder, fromScope);
}

QVariant locatedValue(const QVariant *found, bool fromScope, std::optional<QVariant> &holder)
{
    // A value of the context's own is handed out as its lookup() does.
    if (fromScope)
        return ContextPrivate::handedOut(*found);
    if (holder && found == &*holder)
        return std::move(*holder);
    // Copied out before `holder`, which may own it, goes.
    return *found;
}

QVariant VariablePrivate::resolve(Context *c) const
{
    std::optional<QVariant> holder;
    bool fromScope;
    const QVariant *found = locate(c, &holder, &fromScope);
    if (!found || !holdsValue(*found))
        foundNothing(c);
    if (!found)
        return QVariant();
    if (m_localize && c)
        return QVariant(c->localizer()->localize(locatedValue(found, fromScope, holder)));
    return locatedValue(found, fromScope, holder);
}

namespace
{
Exception undefinedVariableError(const QString &path)
{
    return Exception(UndefinedVariableError, QStringLiteral("Undefined variable: %1").arg(path));
}
} // namespace

void VariablePrivate::foundNothing(Context *c) const
{
    if (!c || m_undefinedExpected || !hasLookups())
        return;
    ContextPrivate *cd = ContextPrivate::get(c);
    if (cd->m_policy == UndefinedLookupPolicy::Lenient || reachesNull(c))
        return;
    const UndefinedLookup lookup(lookups().join(QLatin1Char('.')), templateName(), m_line, m_column);
    cd->addUndefinedLookup(lookup);
    if (cd->m_policy == UndefinedLookupPolicy::Strict) {
        Exception e = undefinedVariableError(lookup.path());
        if (m_line > 0)
            e.setPosition(ErrorPosition(templateName(), m_line, m_column));
        throw e;
    }
}

bool VariablePrivate::reachesNull(Context *c) const
{
    if (m_qtNamespace)
        return false;
    const QVariant *first = ContextPrivate::get(c)->find(names()[0]);
    if (!first)
        return false;
    QVariant current = ContextPrivate::handedOut(*first);
    for (qsizetype i = 1; i < m_nameCount; ++i) {
        // Null as stored, or a JSON null an application's container holds.
        if (!current.isValid() || !templateValue(current).isValid())
            return true;
        const QString &key = names()[i];
        // JSON as the map it stands for, whose keys tell a null that is there from a missing name.
        if (changesAsTemplateValue(typeIdOf(current)))
            current = templateValue(current);
        const int type = typeIdOf(current);
        if (type == QMetaType::QVariantHash || type == QMetaType::QVariantMap) {
            const QVariantMap *map = type == QMetaType::QVariantMap ? static_cast<const QVariantMap *>(current.constData()) : nullptr;
            const QVariantHash *hash = map ? nullptr : static_cast<const QVariantHash *>(current.constData());
            if (map ? map->contains(key) : hash->contains(key)) {
                current = map ? map->value(key) : hash->value(key);
                continue;
            }
        }
        current = MetaType::lookup(current, key);
        if (!current.isValid())
            return false;
    }
    // A JSON null deep in an application's container, or a null the value itself stands for.
    return !templateValue(current).isValid();
}

QVariant Variable::resolve(Context *c) const
{
    const VariablePrivate *d = VariablePrivate::get(*this);
    return d->resolve(c);
}

bool Variable::isLocalized() const
{
    const VariablePrivate *d = VariablePrivate::get(*this);
    return d->m_localize;
}

QVariant Variable::literal() const
{
    const VariablePrivate *d = VariablePrivate::get(*this);
    return d->literal();
}

QStringList Variable::lookups() const
{
    const VariablePrivate *d = VariablePrivate::get(*this);
    return d->lookups();
}

} // namespace Quillet
