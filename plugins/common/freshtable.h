// FreshTable: the table a library hands out on every call, newly made objects under fixed names.
#ifndef PLUGINS_COMMON_FRESHTABLE_H
#define PLUGINS_COMMON_FRESHTABLE_H

#include <QtCore/QHash>
#include <QtCore/QString>

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

// Address sanitizer builds give every object its own allocation, so that a use after delete is caught.
#if defined(__SANITIZE_ADDRESS__)
#define FRESHTABLE_SHARED_BLOCK 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FRESHTABLE_SHARED_BLOCK 0
#endif
#endif
#ifndef FRESHTABLE_SHARED_BLOCK
#define FRESHTABLE_SHARED_BLOCK 1
#endif

namespace FreshTableDetail
{

// The objects of one table share one allocation; each is deleted on its own (by whoever received it, on
// any thread), and the last one deleted frees the block.
struct Block {
    std::atomic<int> live;
};

constexpr std::size_t slotAlign = alignof(std::max_align_t);

inline Block *&blockOf(void *object)
{
    return *(static_cast<Block **>(object) - 1);
}

inline void release(Block *block) noexcept
{
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(block);
    }
}

// The object as the library made it, but placed in a block and given back to it when deleted.
template<typename Concrete>
class InBlock final : public Concrete
{
public:
    using Concrete::Concrete;

    static void *operator new(std::size_t, void *slot) noexcept { return slot; }
    static void operator delete(void *, void *) noexcept { }
    static void operator delete(void *object) noexcept { release(blockOf(object)); }
};

} // namespace FreshTableDetail

// Libraries hand out a new table of new objects for every compilation. The names never change, so they are
// hashed once into a table whose copy keeps every entry in its bucket: a call copies it and makes the objects,
// all in one allocation.
template<typename T>
class FreshTable
{
public:
    struct Entry {
        QString name;
        std::size_t size;
        T *(*make)(void *slot); // slot is null: allocate alone
    };

    // An entry for Concrete(arguments...).
    template<typename Concrete, auto... arguments>
    static Entry entry(const QString &name)
    {
        return {name, sizeof(FreshTableDetail::InBlock<Concrete>), [](void *slot) -> T * {
                    if (!slot)
                        return new Concrete(arguments...);
                    return new (slot) FreshTableDetail::InBlock<Concrete>(arguments...);
                }};
    }

    FreshTable(std::initializer_list<Entry> entries)
        : m_entries(entries)
    {
        for (const Entry &entry : m_entries)
            m_layout.insert(entry.name, nullptr);
        // The entries in the order in which a copy of the layout is walked, and their places in a block.
        std::size_t offset = 0;
        for (auto it = m_layout.cbegin(); it != m_layout.cend(); ++it) {
            const std::size_t index = indexOf(it.key());
            offset += FreshTableDetail::slotAlign; // room for the block pointer in front of the object
            m_walk.push_back({it.key().constData(), index, offset});
            offset += (m_entries[index].size + FreshTableDetail::slotAlign - 1) / FreshTableDetail::slotAlign
                * FreshTableDetail::slotAlign;
        }
        m_blockSize = offset;
    }

    QHash<QString, T *> make() const
    {
        QHash<QString, T *> table = m_layout;
#if FRESHTABLE_SHARED_BLOCK
        using namespace FreshTableDetail;
        auto *block = new (::operator new(m_blockSize + slotAlign)) Block{{1}}; // 1: held while filling
        char *const base = reinterpret_cast<char *>(block) + slotAlign;
        // A copy walks in the layout's order, so each entry has its slot; should one not, it and the rest are
        // made on their own.
        bool inStep = true;
        std::size_t i = 0;
        try {
            for (auto it = table.begin(); it != table.end(); ++it, ++i) {
                inStep = inStep && i < m_walk.size() && m_walk[i].key == it.key().constData();
                if (!inStep) {
                    it.value() = m_entries[indexOf(it.key())].make(nullptr);
                    continue;
                }
                char *const slot = base + m_walk[i].offset;
                blockOf(slot) = block;
                block->live.fetch_add(1, std::memory_order_relaxed);
                try {
                    it.value() = m_entries[m_walk[i].index].make(slot);
                } catch (...) {
                    block->live.fetch_sub(1, std::memory_order_relaxed);
                    throw;
                }
            }
        } catch (...) {
            // The entries not reached are still null.
            for (T *made : std::as_const(table))
                delete made;
            release(block);
            throw;
        }
        release(block);
#else
        for (auto it = table.begin(); it != table.end(); ++it)
            it.value() = m_entries[indexOf(it.key())].make(nullptr);
#endif
        return table;
    }

private:
    std::size_t indexOf(const QString &name) const
    {
        std::size_t i = 0;
        while (m_entries[i].name != name)
            ++i;
        return i;
    }

    struct Place {
        const QChar *key;
        std::size_t index;
        std::size_t offset;
    };

    std::vector<Entry> m_entries;
    QHash<QString, T *> m_layout;
    std::vector<Place> m_walk;
    std::size_t m_blockSize = 0;
};

#endif
