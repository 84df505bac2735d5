#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brisko {

// SHA-256 (FIPS 180-4): a hash that no one can make two texts share, for telling whether a
// file of ours still holds what we put in it.
class Sha256 {
public:
    Sha256();
    void Add(std::string_view bytes);
    // The hash of all that was added, as 64 lower-case hexadecimal digits. Ends the use.
    std::string Hex();

private:
    void Block(const unsigned char* block);

    std::array<std::uint32_t, 8> state_;
    unsigned char pending_[64];
    std::size_t pendingSize_ = 0;
    std::uint64_t length_ = 0;
};

std::string Sha256Hex(std::string_view bytes);

}  // namespace brisko
