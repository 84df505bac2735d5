#pragma once

#include <cstddef>
#include <string>

namespace brisko::test {

// A string literal's bytes, zero bytes inside it included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

}  // namespace brisko::test
