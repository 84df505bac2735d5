#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace brisko {

// Finds, among the names added so far, the first one equal to a name without regard to
// letter case (SameName). An open-addressing table over views, so that a section of
// thousands of profiles costs no allocation per name; the views must outlive the index.
class NameIndex {
public:
    explicit NameIndex(std::size_t expected);

    // Adds the name unless an equal one is there; gives the position of the one that is
    // (the first added), or `position` when it was new.
    std::size_t Insert(std::string_view name, std::size_t position);
    // The position of an equal name, or -1.
    std::int64_t Find(std::string_view name) const;

private:
    struct Slot {
        std::string_view name;
        std::size_t position = 0;
        bool used = false;
    };
    std::size_t SlotFor(std::string_view name) const;
    void Grow();

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace brisko
