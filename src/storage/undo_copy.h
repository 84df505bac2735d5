#pragma once

// The copy that a write in place keeps of the file's old bytes until the write has ended,
// and the judgement of a file that such a copy is found beside: the copy is played back
// only over what a write cut short leaves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisko {

struct UndoRecord {
    std::uint64_t device = 0, inode = 0;  // the file's identity, which a write in place keeps
    std::string path;                     // its real path
    std::string old;                      // its bytes before the write
    std::size_t first = 0;                // where the write begins: before it, old and new agree
    std::string written;                  // the new bytes from `first` on

    std::string NewBytes() const { return old.substr(0, first) + written; }
};

// The copy's bytes: a header line (naming the file by path, device and inode, with a
// SHA-256 hash of the old and of the new bytes), the old bytes, then the written ones.
std::string UndoCopyBytes(const UndoRecord& record);
// The record a copy holds; nothing for one whose header does not parse or whose bytes do
// not have the hashes it names.
std::optional<UndoRecord> ParseUndoCopy(std::string_view bytes);

enum class WriteState {
    NotBegun,  // the file holds the old bytes
    Finished,  // it holds the new ones
    CutShort,  // what the write leaves when it stops part way: the old bytes outside what it
               // had written, a start of the new ones inside it
    Other,     // anything else: the file changed since (another program wrote it)
};
// The new bytes go in as the write in place puts them: beyond the old end first (a longer
// file), then from `first` on, the length set last.
WriteState JudgeWrite(std::string_view file, const UndoRecord& record);

}  // namespace brisko
