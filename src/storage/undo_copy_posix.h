#pragma once

// Where a write in place keeps its undo copy on POSIX systems, and how the next start
// tells a copy of its own that undoes a write cut short from any other file under its name.
#include <string>
#include <string_view>

namespace brisko::posix {

// Keeps a complete, flushed copy (see undo_copy.h) for a write in place of `newBytes` over
// the file open as `fd` at `path`, which holds `old`: in the user's state folder, or where
// there is none of theirs alone, beside the file when its folder is writable by the user
// alone. Made as only ours: this user's, mode 0600, one name. Gives 0 with the copy's path
// in `copyPath`, or the errno of why no copy could be kept.
int KeepUndoCopy(int fd, const std::string& path, std::string_view old, std::string_view newBytes,
                 std::string& copyPath);

}  // namespace brisko::posix
