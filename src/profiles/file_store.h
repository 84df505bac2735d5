#pragma once

#include <string>

namespace brisko {

struct FileContent {
    enum class Status { Read, Missing, Unreadable };
    Status status = Status::Missing;
    std::string bytes;
};

// The whole file, or why not.
FileContent ReadWholeFile(const std::string& path);

// Puts new bytes in place of the file's content, so that a reader sees either the old
// or the new bytes, never a mix: a temporary file in the same folder, flushed, renamed
// over the file, the folder flushed. The file keeps its permission bits and owner; a
// symlink stays a link and its target gets the bytes. Where no temporary file can be made
// there but the file is writable, and for a file with several hard links, the bytes are
// written in place, as the Windows functions do. A file whose mode denies its owner
// writing is never written, whoever runs us. `oldBytes` is the content that was read, to
// put back should a write in place fail half way. Gives false when nothing was changed.
bool ReplaceWholeFile(const std::string& path, const std::string& oldBytes,
                      const std::string& newBytes);

}  // namespace brisko
