#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/brisko_error.h"

namespace brisko {

// The step of reading or replacing a file that went wrong, and the system's reason for it
// (an errno value), as far as there is one.
struct FileFailure {
    enum class Step {
        None,
        Inspect,          // finding out what the path names
        Read,             // reading what the file holds now
        Changed,          // another program changed the file since it was read
        NotWritable,      // a file its owner may not write, or no regular file
        CreateTemporary,  // making the new file beside the old one
        KeepOwner,        // giving the new file the old one's owner, mode and attributes
        Write,
        Flush,
        Rename,
        KeepCopy,   // no copy of the old bytes could be kept for a write in place
        Overtaken,  // ours is in the file, but another program wrote at the same moment
    };
    Step step = Step::None;
    int error = 0;

    explicit operator bool() const { return step != Step::None; }
};

struct FileContent {
    enum class Status {
        Read,
        Missing,
        Unreadable,  // there, but the system would not let us read it
        NotAFile,    // a folder, a device or a pipe: nothing a settings file can be
    };
    Status status = Status::Missing;
    std::string bytes;
    int error = 0;  // why the file is missing or could not be read
};

// The whole file, or why not.
FileContent ReadWholeFile(const std::string& path);

// Puts new bytes in place of the file's content, so that a reader sees either the old
// or the new bytes, never a mix: a temporary file in the same folder, flushed, renamed
// over the file, the folder flushed. `basis` is what the new bytes were computed from (the
// file's bytes as read, empty for no file): when the file no longer holds it right before
// it is replaced, nothing is written and the step is Changed. The file keeps its permission bits
// and owner; a symlink stays a link and its target gets the bytes. Where no temporary file can be
// made there but the file is writable, and for a file with several hard links, the bytes are
// written in place, as the Windows functions do. A file whose mode denies its owner
// writing is never written, whoever runs us. On failure nothing was changed.
//
// Another program that takes no lock may write at the very moment ours goes in. When that
// is seen after our bytes are in place (Step::Overtaken), `overtaken` gets what the file
// would hold with their change and without ours, and what it holds now: the change is
// then to be made again on theirs and written over what is there now.
struct Overtaken {
    std::string theirs;
    std::string now;
};
//
// `inPlace` asks for the bytes to be written where the file stands (with the copy that
// undoes it) even where it could be replaced: for a file that another program keeps
// appending to, since an append that comes while the file is written in place is kept.
FileFailure ReplaceWholeFile(const std::string& path, std::string_view basis,
                             const std::string& newBytes, Overtaken* overtaken = nullptr,
                             bool inPlace = false);

// A write in place keeps a copy of the old bytes, with a record of the write, until the
// write has ended. Run before the file is read: a record left by a Brisko that was killed
// part way tells a finished write (its copy is removed) from an unfinished one, which is
// undone from the copy; the notice then says so. Copies of files that are gone are
// removed. Raises IniWriteError when an unfinished write cannot be undone.
std::optional<Message> RecoverUnfinishedWrite(const std::string& path);

}  // namespace brisko
