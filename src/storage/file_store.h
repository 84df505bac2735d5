#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/brisko_error.h"
#include "storage/byte_pieces.h"
#include "storage/file_bytes.h"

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
        KeepCopy,     // no copy of the old bytes could be kept for a write in place
        Overtaken,    // ours is in the file, but another program wrote at the same moment
        FlushFolder,  // ours is in the file, but the folder's new entry may not be on disk
    };
    Step step = Step::None;
    int error = 0;

    explicit operator bool() const { return step != Step::None; }
};

struct FileContent {
    enum class Status {
        Read,
        Missing,
        Unreadable,    // there, but the system would not let us read it
        NotAFile,      // a folder, a device or a pipe: nothing a settings file can be
        BeingWritten,  // another program kept it open for writing all the while we waited
    };
    Status status = Status::Missing;
    FileBytes bytes;
    int error = 0;  // why the file is missing or could not be read
};

// How long a read or a write waits for another program to finish writing the file. The
// mail client rewrites its settings in a moment (truncated, then written whole); one that
// keeps the file open for writing longer is not waited for. The program always waits this
// long; the `writerWaitMs` parameters below are there for the tests' own drivers, which
// wait less where all they show is what happens once a wait has been given up.
inline constexpr int kWriterWaitMs = 5000;

// The whole file, or why not. Read once no other program has it open for writing, so that
// a file being rewritten (empty for a moment, or half written) is never taken for what it
// holds: BeingWritten when that does not come within `writerWaitMs`.
FileContent ReadWholeFile(const std::string& path, int writerWaitMs = kWriterWaitMs);

// What another program wrote at the very moment ours went in, seen once our bytes were
// in place (Step::Overtaken): what the file would hold with their change and without
// ours, and what it holds now. The change is then to be made again on `theirs` and
// written over `now`.
struct Overtaken {
    std::string theirs;
    std::string now;
};

// Puts new bytes (the pieces in order) in place of the file's content, so that a reader
// sees either the old or the new bytes, never a mix: a temporary file in the same folder,
// written from the pieces as they are, flushed, swapped
// with the file (renamed over it where the system cannot swap), the folder flushed.
// `basis` is what the new bytes were computed from (the file's bytes as read, empty for
// no file): when the file no longer holds it right before the swap, nothing is written
// and the step is Changed. The file it displaced is looked at afterwards: another
// program's last-moment write to it gives Overtaken. (Its bytes are read again only when
// someone may have written it: a lease held from that last look to the swap, where the
// system grants one, shows that no one opened it meanwhile; an opener then waits for the
// swap.) The file keeps its permission bits
// and owner; a symlink stays a link and its target gets the bytes.
//
// Where no temporary file can be made there but the file is writable, for a file with
// several hard links, and when `inPlace` asks for it for bytes no shorter than the file's
// (a file that another program keeps appending to: what it appends while the file is
// written in place stays), the bytes are
// written in place, as the Windows functions do, but only with a complete copy of the
// old bytes that undoes the write (else KeepCopy, and nothing is written); what other
// programs append or rewrite meanwhile gives Overtaken, with their change as it would be
// on the old bytes. A file whose mode
// denies its owner writing is never written, whoever runs us. On any other failure
// nothing was changed. Each wait for another program to finish writing the file lasts
// `writerWaitMs` at most.
FileFailure ReplaceWholeFile(const std::string& path, std::string_view basis,
                             const BytePieces& newBytes, Overtaken* overtaken = nullptr,
                             bool inPlace = false, int writerWaitMs = kWriterWaitMs);

// A write in place keeps a copy of the old bytes, with a record of the write, until the
// write has ended. Run before the file is read: a record left by a Brisko that was killed
// part way tells a finished write (its copy is removed) from an unfinished one, which is
// undone from the copy; the notice then says so. Copies of files that are gone are
// removed. Raises UnfinishedWriteError when an unfinished write cannot be undone. `real` is
// the file's real path where the caller has it at hand (empty: found here).
std::optional<Message> RecoverUnfinishedWrite(const std::string& path,
                                              const std::string& real = {});

// Whether a copy of an unfinished write may be there to look at: only then does a reading
// of the file need the turn that RecoverUnfinishedWrite is run in.
bool MayHoldUnfinishedWrite(const std::string& path);

}  // namespace brisko
