#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace brisko {

// Finds, among the names added so far, the first one equal to a name without regard to
// letter case (SameName). An open-addressing table of small slots over a dense list of
// views, so that a section of thousands of profiles costs no allocation per name and few
// cache misses; the views must outlive the index.
class NameIndex {
public:
    explicit NameIndex(std::size_t expected);

    // Adds the name unless an equal one is there; gives the position of the one that is
    // (the first added), or `position` when it was new.
    std::size_t Insert(std::string_view name, std::size_t position);
    // The same with the name's HashOf, as a caller that fills the index from a long list
    // has it: it asks for the slot of a name some way ahead (Prefetch), so that the memory
    // of each slot is on its way by the time the name goes in, not a wait for every name.
    std::size_t Insert(std::string_view name, std::size_t position, std::uint32_t hash);
    static std::uint32_t HashOf(std::string_view name);
    void Prefetch(std::uint32_t hash) const {
        __builtin_prefetch(slots_.data() + (hash & (slots_.size() - 1)));
    }
    // The position of an equal name, or -1.
    std::int64_t Find(std::string_view name) const;
    // Gives every name the view `nameAt(its position)`, an equal text elsewhere: the
    // index moves onto a copy of its names without hashing them again.
    template <typename NameAt>
    void Repoint(NameAt nameAt) {
        for (auto& [name, position] : entries_) name = nameAt(position);
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;  // 1 + the index into entries_; 0 for a free slot
    };
    std::size_t SlotFor(std::string_view name, std::uint32_t hash) const;
    void Grow();

    std::vector<Slot> slots_;
    std::vector<std::pair<std::string_view, std::size_t>> entries_;  // name, position
};

}  // namespace brisko
