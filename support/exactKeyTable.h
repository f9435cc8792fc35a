// Library-internal: an open-addressing table of entries found by the exact
// bits of their keys, the store of the memos that remember frequencies along
// a run. Linear probing, doubling at half load from 4096 slots; the slots
// come from the tracked allocator, and a table that cannot grow takes no
// further entries (a memo then simply stops remembering).
#ifndef EOBWAVE_EXACT_KEY_TABLE_H
#define EOBWAVE_EXACT_KEY_TABLE_H

#include "myAlloc.h"

#include <cstdint>
#include <cstring>

namespace eob {

// Entry: a trivially copyable record whose uint64_t `used` is 0 in a free
// slot. Traits: static uint64_t hash(const Key &), static uint64_t
// hashOf(const Entry &) (the hash of the entry's own key) and static bool
// matches(const Entry &, const Key &).
template <class Entry, class Key, class Traits>
class ExactKeyTable {
public:
    ExactKeyTable() = default;
    ExactKeyTable(const ExactKeyTable &) = delete;
    ExactKeyTable &operator=(const ExactKeyTable &) = delete;
    ~ExactKeyTable() { MYFREE(slots_); }

    const Entry *find(const Key &key) const
    {
        if (count_ == 0)
            return nullptr;
        for (uint64_t i = Traits::hash(key) & (capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
            const Entry &e = slots_[i];
            if (!e.used)
                return nullptr;
            if (Traits::matches(e, key))
                return &e;
        }
    }

    // The free slot that a key not yet held goes to, counted as taken (the
    // caller fills it, `used` included); null when the key is held already
    // or the table cannot grow.
    Entry *insert(const Key &key)
    {
        if (2 * (count_ + 1) > capacity_ && !grow())
            return nullptr;
        uint64_t i = Traits::hash(key) & (capacity_ - 1);
        while (slots_[i].used) {
            if (Traits::matches(slots_[i], key))
                return nullptr;
            i = (i + 1) & (capacity_ - 1);
        }
        ++count_;
        return &slots_[i];
    }

    void clear()
    {
        if (count_ > 0)
            std::memset(slots_, 0, capacity_ * sizeof(Entry));
        count_ = 0;
    }

private:
    bool grow()
    {
        const uint64_t capacity = capacity_ ? 2 * capacity_ : 4096;
        auto *slots = static_cast<Entry *>(MYCALLOC(capacity, sizeof(Entry)));
        if (!slots)
            return false;
        for (uint64_t k = 0; k < capacity_; ++k) {
            if (!slots_[k].used)
                continue;
            uint64_t i = Traits::hashOf(slots_[k]) & (capacity - 1);
            while (slots[i].used)
                i = (i + 1) & (capacity - 1);
            slots[i] = slots_[k];
        }
        MYFREE(slots_);
        slots_ = slots;
        capacity_ = capacity;
        return true;
    }

    Entry *slots_ = nullptr;
    uint64_t capacity_ = 0, count_ = 0;
};

} // namespace eob

#endif
