#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisko {

// What a write in place keeps until it has ended: the file's old bytes and the new ones,
// with a header that names the file and a SHA-256 hash of each. One line of header text,
//   Brisko undo 2 DEVICE INODE OLD-SIZE NEW-SIZE FIRST OLD-SHA256 NEW-SHA256 LENGTH:PATH
// then the old bytes whole, then the new bytes from FIRST on (the first byte the write
// changes: before it, old and new are the same). The path is the file's real one; the
// device and inode are what the system gave it when the copy was made.
struct UndoRecord {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string path;
};

struct UndoCopy {
    UndoRecord record;
    std::string_view oldBytes;
    std::uint64_t first = 0;
    std::string_view newFromFirst;

    std::uint64_t NewSize() const { return first + newFromFirst.size(); }
};

// The first byte in which the new bytes differ from the old: where the new bytes that a
// copy keeps after the old ones start.
std::uint64_t FirstChange(std::string_view oldBytes, std::string_view newBytes);

// The header of a copy of `oldBytes` for a write of `newBytes`.
std::string UndoCopyHeader(const UndoRecord& record, std::string_view oldBytes,
                           std::string_view newBytes);

// The copy in `bytes` (views into them), when its header reads as one and both hashes are
// those of the bytes that follow it; nothing otherwise.
std::optional<UndoCopy> ParseUndoCopy(std::string_view bytes);

// What the file holds, against the write the copy was made for.
enum class FileAfterWrite {
    Old,       // the old bytes: the write never touched it
    New,       // the new bytes, perhaps with what another program added after them
    CutShort,  // what a write cut short leaves: the old bytes put back make it whole
    Other,     // anything else: changed by someone since, or not what the copy says
};
// A write cut short leaves, outside the range it writes, the old bytes, and inside it, a
// run of the new bytes among the old ones (written forward from where it started; the
// part beyond the old end first, where the file grows; a put back of the old bytes cut
// short in turn leaves old bytes before that run) at a length between the old and the new.
FileAfterWrite JudgeFileAfterWrite(const UndoCopy& copy, std::string_view file);

}  // namespace brisko
