#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brisko {

// SHA-256 (FIPS 180-4), fed in pieces. Tells whether a copy of a file's bytes is the one it
// claims to be, also against someone who made it on purpose.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    Sha256& Update(std::string_view bytes);
    // The digest of everything fed so far; the object is spent afterwards.
    Digest Finish();

    // The digest of `bytes`, as 64 lower-case hexadecimal digits.
    static std::string HexOf(std::string_view bytes);
    static std::string Hex(const Digest& digest);

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t length_ = 0;  // bytes fed
};

}  // namespace brisko
