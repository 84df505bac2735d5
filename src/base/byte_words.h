#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace brisko {

// Eight bytes of text at once in one 64-bit word, for the scans of long texts that look at
// every byte: the bytes of a word that are of a kind come out as a mask with the high bit
// of each such byte set, and exactly those (no carry runs from one byte into the next).
namespace byte_words {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
inline constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;

// Where the word scans pay: on a machine that keeps the first byte of a word lowest.
inline constexpr bool kUsable = std::endian::native == std::endian::little;

// The eight bytes from `p`, the first of them lowest.
inline std::uint64_t Load(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The bytes that are zero.
constexpr std::uint64_t Zero(std::uint64_t word) {
    return ~(((word & kLowBits) + kLowBits) | word | kLowBits);
}

// The bytes equal to `c`.
constexpr std::uint64_t Equal(std::uint64_t word, unsigned char c) {
    return Zero(word ^ (kOnes * c));
}

// The bytes below `limit` (at most 0x80), among those below 0x80.
constexpr std::uint64_t SmallBelow(std::uint64_t word, unsigned char limit) {
    return ~((word & kLowBits) + kOnes * (0x80 - limit)) & ~word & kHighBits;
}

// The position in the word of the first byte of a mask.
inline std::size_t First(std::uint64_t mask) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

}  // namespace byte_words

}  // namespace brisko
