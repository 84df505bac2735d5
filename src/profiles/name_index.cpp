#include "profiles/name_index.h"

#include "profiles/name_compare.h"

namespace brisko {

namespace {

std::uint64_t FoldedHash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a over the folded bytes
    for (const char c : name) {
        h ^= FoldCase(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    return h;
}

std::size_t TableSize(std::size_t expected) {
    std::size_t size = 16;
    while (size < expected * 2) size *= 2;
    return size;
}

}  // namespace

NameIndex::NameIndex(std::size_t expected) : slots_(TableSize(expected)) {}

std::size_t NameIndex::SlotFor(std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(FoldedHash(name)) & mask;
    while (slots_[i].used && !SameName(slots_[i].name, name)) i = (i + 1) & mask;
    return i;
}

void NameIndex::Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old)
        if (slot.used)
            slots_[SlotFor(slot.name)] = slot;
}

std::size_t NameIndex::Insert(std::string_view name, std::size_t position) {
    if ((count_ + 1) * 2 > slots_.size())
        Grow();
    Slot& slot = slots_[SlotFor(name)];
    if (slot.used)
        return slot.position;
    slot = Slot{name, position, true};
    ++count_;
    return position;
}

std::int64_t NameIndex::Find(std::string_view name) const {
    const Slot& slot = slots_[SlotFor(name)];
    return slot.used ? static_cast<std::int64_t>(slot.position) : -1;
}

}  // namespace brisko
