#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace brisko {

// A file's bytes as the pieces they are made of, in order: views into the texts that hold
// them (most of a changed file is the file as it was read), so that a large file goes out
// to the disk without a second copy of it made whole. The texts must outlive the pieces.
using BytePieces = std::vector<std::string_view>;

inline std::size_t SizeOf(const BytePieces& pieces) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    return size;
}

inline std::string Joined(const BytePieces& pieces) {
    std::string bytes;
    bytes.reserve(SizeOf(pieces));
    for (const std::string_view piece : pieces) bytes.append(piece);
    return bytes;
}

// Whether the pieces make up exactly `bytes`. A piece that is a view of the very place it
// would be compared with is equal without a look at its bytes.
inline bool SameBytes(const BytePieces& pieces, std::string_view bytes) {
    if (SizeOf(pieces) != bytes.size())
        return false;
    std::size_t at = 0;
    for (const std::string_view piece : pieces) {
        if (!piece.empty() && piece.data() != bytes.data() + at &&
            std::memcmp(piece.data(), bytes.data() + at, piece.size()) != 0)
            return false;
        at += piece.size();
    }
    return true;
}

}  // namespace brisko
