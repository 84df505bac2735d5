#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/name_compare.h"

namespace brisko {

// Finds, among the names added so far, the first one equal to a name without regard to
// letter case (SameName). An open-addressing table of small slots that hold a position and
// a hash, not the names: the caller has them already (a list's lines, a table being
// loaded), and says by `nameAt(position)` which name a position added before has. So a
// section of thousands of profiles costs no allocation per name, no second list of them,
// and few cache misses.
class NameIndex {
public:
    explicit NameIndex(std::size_t expected);

    // Adds the name at `position` unless an equal one is there; gives the position of the
    // one that is (the first added), or `position` when it was new.
    template <typename NameAt>
    std::size_t Insert(std::string_view name, std::size_t position, const NameAt& nameAt) {
        return Insert(name, position, HashOf(name), nameAt);
    }
    // The same with the name's HashOf, as a caller that fills the index from a long list
    // has it: it asks for the slot of a name some way ahead (Prefetch), so that the memory
    // of each slot is on its way by the time the name goes in, not a wait for every name.
    template <typename NameAt>
    std::size_t Insert(std::string_view name, std::size_t position, std::uint32_t hash,
                       const NameAt& nameAt) {
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        Slot& slot = slots_[SlotFor(name, hash, nameAt)];
        if (slot.entry != 0)
            return slot.entry - 1;
        slot = Slot{hash, static_cast<std::uint32_t>(position + 1)};
        ++count_;
        return position;
    }
    static std::uint32_t HashOf(std::string_view name);
    void Prefetch(std::uint32_t hash) const {
        __builtin_prefetch(slots_.data() + (hash & (slots_.size() - 1)));
    }
    // The position of an equal name, or -1.
    template <typename NameAt>
    std::int64_t Find(std::string_view name, const NameAt& nameAt) const {
        const Slot& slot = slots_[SlotFor(name, HashOf(name), nameAt)];
        return slot.entry != 0 ? static_cast<std::int64_t>(slot.entry - 1) : -1;
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;  // 1 + the name's position; 0 for a free slot
    };
    template <typename NameAt>
    std::size_t SlotFor(std::string_view name, std::uint32_t hash, const NameAt& nameAt) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].entry != 0 &&
               (slots_[i].hash != hash || !SameName(nameAt(slots_[i].entry - 1), name)))
            i = (i + 1) & mask;
        return i;
    }
    void Grow();

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace brisko
