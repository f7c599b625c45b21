// Context: scopes of named values and the settings of one render.
#include "core/context_p.h"

#include <quillet/safestring.h>
#include <quillet/util.h>

#include "l10n/nulllocalizer_p.h"
#include "values/util_p.h"

#include <QtCore/QObject>

#include <utility>

namespace Quillet
{

// Keeps the values a template can see as a stack of scopes, along with the settings and the
// undefined lookups of a render. Values are converted to their template form as they enter a
// scope; lookup() searches from the innermost scope outwards and wraps plain strings as unsafe
// text on the way out. A scope starts with four inline slots and moves its values to a hash when a
// fifth name arrives. Copying a Context takes over its scopes and most settings, but not the state
// of a render in progress.
QVariantHash ContextScope::withTemplateValues(const QVariantHash &variables)
{
    // The hash is shared as it is unless it holds a value to convert.
    QVariantHash result = variables;
    // Walks the original while inserting into the copy: the first insert detaches result, so the
    // iterators stay valid.
    for (auto it = variables.cbegin(), end = variables.cend(); it != end; ++it) {
        if (changesAsTemplateValue(typeIdOf(it.value())))
            result.insert(it.key(), templateValue(it.value()));
    }
    return result;
}

// Delegates to the plain constructor, so that the scope counts as made before any slot is: should a conversion
// throw, the destructor destroys the slots made so far.
ContextScope::ContextScope(const QVariantHash &variables)
    : ContextScope()
{
    // Five variables or more go straight into the hash, which saves filling the slots only to
    // empty them again.
    if (variables.size() > SmallSize) {
        m_hash = withTemplateValues(variables);
        m_hashed = true;
        return;
    }
    for (auto it = variables.cbegin(), end = variables.cend(); it != end; ++it)
        insert(it.key(), it.value());
}

void ContextScope::insert(const QString &name, const QVariant &value)
{
    if (changesAsTemplateValue(typeIdOf(value)))
        store(name, templateValue(value));
    else
        store(name, value);
}

ContextScope::ContextScope(const ContextScope &other)
    : m_hash(other.m_hash)
    , m_hashed(other.m_hashed)
{
    // The slots are raw bytes, so copies are constructed in place rather than assigned; only the
    // first m_count of the other scope exist.
    std::uninitialized_copy_n(other.smallSlots(), other.m_count, smallSlots());
    m_count = other.m_count;
}

// Being noexcept lets std::vector move scopes instead of copying them when it grows. The other
// scope keeps its m_count, because its moved-from slots still exist and its destructor must
// destroy them.
ContextScope::ContextScope(ContextScope &&other) noexcept
    : m_hash(std::move(other.m_hash))
    , m_hashed(other.m_hashed)
{
    std::uninitialized_move_n(other.smallSlots(), other.m_count, smallSlots());
    m_count = other.m_count;
}

ContextScope &ContextScope::operator=(const ContextScope &other)
{
    // Without this test, self-assignment would destroy the slots before copying from them.
    if (this != &other) {
        std::destroy_n(smallSlots(), m_count);
        // Stays zero until the new slots are complete: if a copy below throws, the destructor must
        // not destroy the old slots a second time.
        m_count = 0;
        m_hash = other.m_hash;
        m_hashed = other.m_hashed;
        std::uninitialized_copy_n(other.smallSlots(), other.m_count, smallSlots());
        m_count = other.m_count;
    }
    return *this;
}

// Replaces the value of a name already present, so names stay unique in the slots as they do in
// the hash.
void ContextScope::store(const QString &name, const QVariant &value)
{
    if (!m_hashed) {
        Slot *small = smallSlots();
        for (int i = 0; i < m_count; ++i) {
            if (small[i].first == name) {
                small[i].second = value;
                return;
            }
        }
        if (m_count < SmallSize) {
            new (small + m_count) Slot(name, value);
            ++m_count;
            return;
        }
        // With a, b, c and d in the slots, storing e moves those four into the hash and falls
        // through to insert e there.
        for (int i = 0; i < m_count; ++i)
            m_hash.insert(std::move(small[i].first), std::move(small[i].second));
        // Moved-from slots are still live objects and need destroying; the zero count then keeps
        // the destructor from doing it again.
        std::destroy_n(small, m_count);
        m_count = 0;
        m_hashed = true;
    }
    m_hash.insert(name, value);
}

QVariantHash ContextScope::toHash() const
{
    if (m_hashed)
        return m_hash;
    QVariantHash hash;
    for (int i = 0; i < m_count; ++i)
        hash.insert(smallSlots()[i].first, smallSlots()[i].second);
    return hash;
}

ContextPrivate::ContextPrivate(const QVariantHash &variables)
    : m_localizer(QSharedPointer<NullLocalizer>::create())
{
    // Room for the base scope and seven pushes before the vector has to reallocate.
    m_scopes.reserve(8);
    m_scopes.emplace_back(variables);
}

Context::Context()
    : d_ptr(new ContextPrivate(QVariantHash()))
{
}

Context::Context(const QVariantHash &variables)
    : d_ptr(new ContextPrivate(variables))
{
}

Context::Context(const Context &other)
    : d_ptr(new ContextPrivate(QVariantHash()))
{
    *this = other;
}

// The localizer, render context, undefined lookups, render depth and map cache are not copied: the
// target keeps its own.
Context &Context::operator=(const Context &other)
{
    if (&other == this)
        return *this;
    Q_D(Context);
    const ContextPrivate *o = other.d_func();
    d->m_autoescape = o->m_autoescape;
    d->m_externalMedia = o->m_externalMedia;
    d->m_mutating = o->m_mutating;
    d->m_scopes = o->m_scopes;
    d->m_urlType = o->m_urlType;
    d->m_relativeMediaPath = o->m_relativeMediaPath;
    d->m_renderLimits = o->m_renderLimits;
    d->m_hasRenderLimits = o->m_hasRenderLimits;
    d->m_ownPolicy = o->m_ownPolicy;
    d->m_policy = o->m_policy;
    return *this;
}

Context::~Context()
{
    delete d_ptr;
}

// A name found in no scope gives an invalid QVariant, which a caller cannot tell from an invalid
// value stored under that name.
QVariant Context::lookup(const QString &name) const
{
    Q_D(const Context);
    const QVariant *it = d->find(name);
    return it ? ContextPrivate::handedOut(*it) : QVariant();
}

void Context::insert(const QString &name, const QVariant &variant)
{
    Q_D(Context);
    // Inserting after the last scope was popped is a caller error; open a
    // fresh scope rather than lose the value or touch freed memory.
    if (d->m_scopes.empty())
        d->m_scopes.emplace_back();
    d->m_scopes.back().insert(name, variant);
}

// The variant holds just the pointer: the context does not own the object, which must outlive its
// use here.
void Context::insert(const QString &name, QObject *object)
{
    insert(name, QVariant::fromValue(object));
}

// May reallocate the vector and so move the inline slots: a pointer from ContextPrivate::find()
// must not be kept across a push.
void Context::push()
{
    Q_D(Context);
    d->m_scopes.emplace_back();
}

void Context::pop()
{
    Q_D(Context);
    // An unmatched pop is ignored.
    if (!d->m_scopes.empty())
        d->m_scopes.pop_back();
}

QVariantHash Context::stackHash(int depth) const
{
    Q_D(const Context);
    const qsizetype size = qsizetype(d->m_scopes.size());
    if (depth < 0 || depth >= size)
        return QVariantHash();
    // Depth counts from the innermost scope, stored last: with three scopes, depth 0 reads index 2
    // and depth 2 reads index 0.
    return d->m_scopes.at(size_t(size - 1 - depth)).toHash();
}

bool Context::autoEscape() const
{
    Q_D(const Context);
    return d->m_autoescape;
}

void Context::setAutoEscape(bool autoescape)
{
    Q_D(Context);
    d->m_autoescape = autoescape;
}

bool Context::isMutating() const
{
    Q_D(const Context);
    return d->m_mutating;
}

void Context::setMutating(bool mutating)
{
    Q_D(Context);
    d->m_mutating = mutating;
}

void Context::addExternalMedia(const QString &absolutePart, const QString &relativePart)
{
    Q_D(Context);
    d->m_externalMedia.append(std::make_pair(absolutePart, relativePart));
}

void Context::clearExternalMedia()
{
    Q_D(Context);
    d->m_externalMedia.clear();
}

QList<std::pair<QString, QString>> Context::externalMedia() const
{
    Q_D(const Context);
    return d->m_externalMedia;
}

Context::UrlType Context::urlType() const
{
    Q_D(const Context);
    return d->m_urlType;
}

void Context::setUrlType(UrlType type)
{
    Q_D(Context);
    d->m_urlType = type;
}

QString Context::relativeMediaPath() const
{
    Q_D(const Context);
    return d->m_relativeMediaPath;
}

void Context::setRelativeMediaPath(const QString &path)
{
    Q_D(Context);
    d->m_relativeMediaPath = path;
}

void Context::setRenderLimits(const RenderLimits &limits)
{
    Q_D(Context);
    d->m_renderLimits = limits;
    // Tells limits that were set from the initial ones, even when both have equal values.
    d->m_hasRenderLimits = true;
}

RenderLimits Context::renderLimits() const
{
    Q_D(const Context);
    return d->m_renderLimits;
}

bool Context::hasRenderLimits() const
{
    Q_D(const Context);
    return d->m_hasRenderLimits;
}

RenderContext *Context::renderContext() const
{
    Q_D(const Context);
    // The member is mutable, so rendering can change its state through a const Context.
    return &d->m_renderContext;
}

// A null argument installs a fresh NullLocalizer, so m_localizer is not left null and readers need
// no test.
void Context::setLocalizer(QSharedPointer<AbstractLocalizer> localizer)
{
    Q_D(Context);
    if (localizer)
        d->m_localizer = std::move(localizer);
    else
        d->m_localizer = QSharedPointer<NullLocalizer>::create();
}

QSharedPointer<AbstractLocalizer> Context::localizer() const
{
    Q_D(const Context);
    return d->m_localizer;
}

// Sets both fields: the first records that the application chose a policy, the second is the one a
// render follows.
void Context::setUndefinedLookupPolicy(UndefinedLookupPolicy policy)
{
    Q_D(Context);
    d->m_ownPolicy = policy;
    d->m_policy = policy;
}

// Leaves m_policy alone, so undefinedLookupPolicy() goes on returning the last value written there
// until it is set anew.
void Context::unsetUndefinedLookupPolicy()
{
    Q_D(Context);
    d->m_ownPolicy.reset();
}

UndefinedLookupPolicy Context::undefinedLookupPolicy() const
{
    Q_D(const Context);
    return d->m_ownPolicy.value_or(d->m_policy);
}

QList<UndefinedLookup> Context::undefinedLookups() const
{
    Q_D(const Context);
    return d->m_undefinedLookups;
}

void Context::addUndefinedLookup(const UndefinedLookup &lookup)
{
    Q_D(Context);
    d->addUndefinedLookup(lookup);
}

// QSharedData supplies the reference count, so copies of an UndefinedLookup can share one record.
class UndefinedLookupData : public QSharedData
{
public:
    QString path;
    QString templateName;
    int line = 0;
    int column = 0;
};

UndefinedLookup::UndefinedLookup()
    : d(new UndefinedLookupData)
{
}

UndefinedLookup::UndefinedLookup(const QString &path, const QString &templateName, int line, int column)
    : d(new UndefinedLookupData)
{
    d->path = path;
    d->templateName = templateName;
    d->line = line;
    d->column = column;
}

// Defaulted here rather than inline because copying and destroying the d pointer need the complete
// UndefinedLookupData.
UndefinedLookup::UndefinedLookup(const UndefinedLookup &other) = default;
UndefinedLookup &UndefinedLookup::operator=(const UndefinedLookup &other) = default;
UndefinedLookup::~UndefinedLookup() = default;

QString UndefinedLookup::path() const
{
    return d->path;
}

QString UndefinedLookup::templateName() const
{
    return d->templateName;
}

int UndefinedLookup::line() const
{
    return d->line;
}

int UndefinedLookup::column() const
{
    return d->column;
}

// Compares contents, not the d pointers: two records made separately for the same path and place
// are equal.
bool UndefinedLookup::operator==(const UndefinedLookup &other) const
{
    return d->path == other.d->path && d->templateName == other.d->templateName && d->line == other.d->line
        && d->column == other.d->column;
}

} // namespace Quillet
