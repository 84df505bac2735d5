#include "profiles/name_index.h"

#include <bit>
#include <cstring>

#include "base/large_pages.h"

namespace brisko {

namespace {

// Eight bytes of a name as its hash sees them: ASCII capitals folded to small letters,
// and every byte from 0x80 up alike, so that names equal by SameName (which folds
// Windows-1252 letters among those bytes only) hash alike. Done on all eight at once.
std::uint64_t FoldedWord(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const std::uint64_t high = word & kHighBits;
    word = (word & ~((high >> 7) * 0xFF)) | high;
    // A high bit where a byte is at least "A", and one where it is past "Z".
    const std::uint64_t fromA = word + kOnes * (0x80 - 'A');
    const std::uint64_t pastZ = word + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t capitals = fromA & ~pastZ & kHighBits & ~high;
    return word | (capitals >> 2);  // 0x80 >> 2 is the 0x20 between "A" and "a"
}

std::uint32_t FoldedHash(std::string_view name) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
    auto mix = [&h](std::uint64_t word) {
        h = (h ^ FoldedWord(word)) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        mix(word);
    }
    if (i < name.size() && i >= 8 && std::endian::native == std::endian::little) {
        // The last bytes as one load of the eight that end the name, the ones already
        // mixed shifted out: the word the loop below makes, without a step per byte.
        std::uint64_t word;
        std::memcpy(&word, name.data() + name.size() - 8, 8);
        mix(word >> (8 * (8 - (name.size() - i))));
    } else if (i < name.size()) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; i + b < name.size(); ++b)
            word |= std::uint64_t{static_cast<unsigned char>(name[i + b])} << (8 * b);
        mix(word);
    }
    h *= 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>(h >> 32);
}

std::size_t TableSize(std::size_t expected) {
    std::size_t size = 16;
    while (size < expected * 2) size *= 2;
    return size;
}

}  // namespace

NameIndex::NameIndex(std::size_t expected) {
    const std::size_t size = TableSize(expected);
    slots_.reserve(size);
    AdviseLargePages(slots_.data(), size * sizeof(Slot));
    slots_.resize(size);
}

void NameIndex::Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.entry == 0)
            continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].entry != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

std::uint32_t NameIndex::HashOf(std::string_view name) {
    return FoldedHash(name);
}

}  // namespace brisko
