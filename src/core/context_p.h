// The state of a Context, shared with the library's own readers of its scopes.
#ifndef QUILLET_CONTEXT_P_H
#define QUILLET_CONTEXT_P_H

#include <quillet/context.h>
#include <quillet/rendercontext.h>
#include <quillet/renderlimits.h>
#include <quillet/safestring.h>

#include "values/variant_p.h"

#include <QtCore/QSet>
#include <QtCore/QVariantHash>
#include <QtCore/QVariantMap>

#include <array>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace Quillet
{

// One scope. Scopes pushed while rendering (with, for) hold a name or three, so they start as a short list
// searched in order: no hash table to allocate and free per push, and no name hashed per lookup. One that
// outgrows the list moves into a hash; an application's variables start in the list too when they fit.
class ContextScope
{
public:
    ContextScope() = default;
    explicit ContextScope(const QVariantHash &variables);
    ContextScope(const ContextScope &other);
    ContextScope(ContextScope &&other) noexcept;
    ContextScope &operator=(const ContextScope &other);
    ContextScope &operator=(ContextScope &&other) = delete;
    ~ContextScope() { std::destroy_n(smallSlots(), m_count); }

    // The value stored under @p name, or null.
    const QVariant *find(const QString &name) const
    {
        if (m_hashed) {
            const auto it = m_hash.constFind(name);
            return it == m_hash.cend() ? nullptr : &it.value();
        }
        const Slot *small = smallSlots();
        for (int i = 0; i < m_count; ++i) {
            if (sameText(small[i].first, name))
                return &small[i].second;
        }
        return nullptr;
    }

    void insert(const QString &name, const QVariant &value);
    QVariantHash toHash() const;

private:
    // Values are stored as templates see them (templateValue()): converted once here, not at every lookup.
    static QVariantHash withTemplateValues(const QVariantHash &variables);
    void store(const QString &name, const QVariant &value);

    static constexpr int SmallSize = 4;
    using Slot = std::pair<QString, QVariant>;
    // Only the first m_count slots are constructed: a scope pushed for one or two names makes and destroys no more.
    Slot *smallSlots() { return std::launder(reinterpret_cast<Slot *>(m_small)); }
    const Slot *smallSlots() const { return std::launder(reinterpret_cast<const Slot *>(m_small)); }
    alignas(Slot) unsigned char m_small[SmallSize * sizeof(Slot)];
    int m_count = 0;
    QVariantHash m_hash;
    bool m_hashed = false;
};

// Keys found in large maps during a render. A page reads the same few fields of the same records again and
// again (every section tests its flags and reads its record), and each of those finds costs a descent of the
// map's tree that orders the text at every level. An entry holds a copy of the map, so that its data can neither
// change (a writer detaches) nor be freed and its address reused while the entry stands, and points at the key
// and value of the node found in it. Names are compared by their text and never copied: they belong to the
// compiled template, which many threads render at once, and a copy would count references on them from all.
class MapLookupCache
{
public:
    // The value stored under @p key in @p map (not empty), or null.
    const QVariant *find(const QVariantMap &map, const QString &key)
    {
        if (!m_entries)
            m_entries = std::make_unique<Entry[]>(Size);
        // Placed by the map's first value and the name's text; equal names of a template share their text.
        const quintptr mapId = quintptr(&map.cbegin().value());
        const quintptr keyId = quintptr(key.constData());
        Entry &entry = m_entries[((mapId >> 4) ^ (keyId >> 3) ^ (keyId >> 9)) % Size];
        if (entry.key && entry.map.isSharedWith(map) && sameText(*entry.key, key))
            return entry.value;
        // A name the map does not hold is not kept: such names are mostly tested once (a flag per section),
        // and would put out the names read again and again.
        const auto it = map.constFind(key);
        if (it == map.cend())
            return nullptr;
        entry.map = map;
        entry.key = &it.key();
        entry.value = &it.value();
        return entry.value;
    }

    // Lets go of the maps: called when the outermost render ends.
    void clear()
    {
        if (!m_entries)
            return;
        for (int i = 0; i < Size; ++i)
            m_entries[i] = Entry();
    }

private:
    struct Entry {
        QVariantMap map;
        // Into the map's data, which the copy above keeps.
        const QString *key = nullptr;
        const QVariant *value = nullptr;
    };
    static constexpr int Size = 64;
    std::unique_ptr<Entry[]> m_entries;
};

class ContextPrivate
{
public:
    explicit ContextPrivate(const QVariantHash &variables);

    static const ContextPrivate *get(const Context *c) { return c->d_func(); }
    static ContextPrivate *get(Context *c) { return c->d_func(); }

    // The value stored under @p name in the innermost scope that holds it, or null. Nothing is copied or
    // converted: a QString is as stored, where lookup() hands out an unsafe SafeString of it.
    const QVariant *find(const QString &name) const
    {
        for (auto scope = m_scopes.crbegin(), end = m_scopes.crend(); scope != end; ++scope) {
            if (const QVariant *value = scope->find(name))
                return value;
        }
        return nullptr;
    }

    // What lookup() hands out for a value found by find(): strings from the application are untrusted text,
    // so a QString becomes an unsafe SafeString that auto-escaping sees; anything else as stored.
    static QVariant handedOut(const QVariant &stored)
    {
        if (typeIdOf(stored) == QMetaType::QString)
            return QVariant::fromValue(SafeString(*static_cast<const QString *>(stored.constData()), SafeString::NotSafe));
        return stored;
    }

    // Scopes with the innermost at the back; the public interface counts from the innermost.
    std::vector<ContextScope> m_scopes;
    bool m_autoescape = true;
    bool m_mutating = false;
    QList<std::pair<QString, QString>> m_externalMedia;
    Context::UrlType m_urlType = Context::AbsoluteUrls;
    QString m_relativeMediaPath;
    RenderLimits m_renderLimits;
    bool m_hasRenderLimits = false;
    mutable RenderContext m_renderContext;
    QSharedPointer<AbstractLocalizer> m_localizer;

    // The policy an application set, and the one the render in progress follows (that one, or the engine's
    // default taken when the outermost render began). Read only when a lookup found nothing.
    std::optional<UndefinedLookupPolicy> m_ownPolicy;
    UndefinedLookupPolicy m_policy = UndefinedLookupPolicy::Lenient;
    QList<UndefinedLookup> m_undefinedLookups;
    // The places in that list, so that a template with many misses is not searched once per miss.
    QSet<QString> m_undefinedPlaces;
    // Adds @p lookup unless its place is listed already: a loop misses the same name once per item.
    void addUndefinedLookup(const UndefinedLookup &lookup)
    {
        const QString place = lookup.path() + QLatin1Char('\n') + lookup.templateName() + QLatin1Char('\n')
            + QString::number(lookup.line()) + QLatin1Char(':') + QString::number(lookup.column());
        if (!m_undefinedPlaces.contains(place)) {
            m_undefinedPlaces.insert(place);
            m_undefinedLookups.append(lookup);
        }
    }
    void clearUndefinedLookups()
    {
        m_undefinedLookups.clear();
        m_undefinedPlaces.clear();
    }
    // Renders in progress with this context: only the outermost one starts the report afresh.
    int m_renderDepth = 0;
    MapLookupCache m_mapLookups;
};

} // namespace Quillet

#endif
