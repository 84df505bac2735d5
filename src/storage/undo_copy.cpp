#include "storage/undo_copy.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "base/sha256.h"

namespace brisko {

namespace {

constexpr std::string_view kMark = "Brisko undo 2 ";

}  // namespace

std::string UndoCopyBytes(const UndoRecord& r) {
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "%" PRIu64 " %" PRIu64 " %zu %zu %zu ", r.device,
                  r.inode, r.first, r.old.size(), r.written.size());
    return std::string(kMark) + numbers + Sha256Hex(r.old) + " " + Sha256Hex(r.NewBytes()) + " " +
           std::to_string(r.path.size()) + ":" + r.path + "\n" + r.old + r.written;
}

std::optional<UndoRecord> ParseUndoCopy(std::string_view bytes) {
    if (bytes.substr(0, kMark.size()) != kMark)
        return std::nullopt;
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string header(bytes.substr(kMark.size(), end - kMark.size()));
    UndoRecord r;
    std::size_t oldSize = 0, writtenSize = 0, pathSize = 0;
    char oldHash[65] = {}, newHash[65] = {};
    int used = 0;
    if (std::sscanf(header.c_str(), "%" SCNu64 " %" SCNu64 " %zu %zu %zu %64s %64s %zu:%n",
                    &r.device, &r.inode, &r.first, &oldSize, &writtenSize, oldHash, newHash,
                    &pathSize, &used) != 8 ||
        used <= 0 || static_cast<std::size_t>(used) + pathSize != header.size())
        return std::nullopt;
    r.path = header.substr(static_cast<std::size_t>(used));
    const std::string_view body = bytes.substr(end + 1);
    if (body.size() != oldSize + writtenSize || r.first > oldSize)
        return std::nullopt;
    r.old = std::string(body.substr(0, oldSize));
    r.written = std::string(body.substr(oldSize));
    if (Sha256Hex(r.old) != oldHash || Sha256Hex(r.NewBytes()) != newHash)
        return std::nullopt;
    return r;
}

WriteState JudgeWrite(std::string_view file, const UndoRecord& r) {
    const std::string_view old = r.old;
    const std::string neu = r.NewBytes();
    if (file == old)
        return WriteState::NotBegun;
    if (file == neu)
        return WriteState::Finished;
    const std::size_t o = old.size(), n = neu.size(), length = file.size();
    // The length: the old one until it is set last, or for a longer file anything up to the
    // new one while the part beyond the old end goes in.
    if (length < std::min(o, n) || length > std::max(o, n) || (n <= o && length != o))
        return WriteState::Other;
    if (file.substr(0, r.first) != old.substr(0, r.first))
        return WriteState::Other;
    if (length > o && file.substr(o) != std::string_view(neu).substr(o, length - o))
        return WriteState::Other;
    // Within the old length: the new bytes as far as the write had come, the old after them.
    const std::size_t within = std::min(o, length);
    std::size_t k = r.first;
    while (k < within && k < n && file[k] == neu[k]) ++k;
    return file.substr(k, within - k) == old.substr(k, within - k) ? WriteState::CutShort
                                                                   : WriteState::Other;
}

}  // namespace brisko
