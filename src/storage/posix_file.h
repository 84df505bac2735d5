#pragma once

// The pieces of the POSIX file service (file_store_posix.cpp and its helpers).
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

#include "storage/file_store.h"

namespace brisko::posix {

// A descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes it now; false when the system reports an error (a write that did not reach
    // the disk shows here on some file systems).
    bool Close();

private:
    int fd_;
};

FileFailure Failed(FileFailure::Step step, int error);

// Writes all of `bytes` at `offset`; gives 0 or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes, off_t offset);

// Whether the file at `path` holds exactly `basis` (no file counts as empty). A file that
// cannot be read is a failure of Step::Read.
FileFailure CheckStillHolds(const std::string& path, std::string_view basis);
// The same for an open file: compared by length, then a block at a time, from the start,
// with no copy of the file made.
FileFailure CheckHolds(int fd, std::string_view basis);
// The same, with what fstat() gave for it just before.
FileFailure CheckHolds(int fd, const struct stat& st, std::string_view basis);

// Whether an open file holds `bytes` at `at` (and may go on), compared a block at a time.
bool HoldsAt(int fd, off_t at, std::string_view bytes);
inline bool StartsWith(int fd, std::string_view bytes) {
    return HoldsAt(fd, 0, bytes);
}

// What an open file holds from `from` to its end; false when it cannot be read.
bool ReadFrom(int fd, off_t from, std::string& bytes);

// Swaps the two names' files in one step (Linux's renameat2 with RENAME_EXCHANGE); false
// where the system or the file system cannot, and nothing was changed.
bool ExchangeFiles(const std::string& a, const std::string& b);

// Renames `from` to `to` unless `to` exists (EEXIST then): where the system cannot rename
// so, by a second name for the file and the first one's removal, and on a file system
// without second names by a rename right after a look. Gives 0 or the errno.
int RenameNoReplace(const std::string& from, const std::string& to);

// Runs `attempt` until it gives true or `limitMs` have passed since the first try, pausing
// 0.2 ms after the first, twice as long after each next one (5 ms at most): a wait for
// another program that is done in a moment, without spinning. Gives whether an attempt gave
// true.
template <typename Attempt>
bool RetryFor(int limitMs, Attempt attempt) {
    const auto start = std::chrono::steady_clock::now();
    for (int pause = 200;; pause = std::min(pause * 2, 5000)) {
        if (attempt())
            return true;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(limitMs))
            return false;
        ::usleep(static_cast<useconds_t>(pause));
    }
}

// Waits, `limitMs` milliseconds at most, until no process has the file open for
// writing (ours included), which a read lease taken on `fd` (opened for reading alone) and
// given back at once tells: the system refuses one while anyone has the file open for
// writing. No one waits for it. An opening for writing that does not wait (Wine's) fails
// if it comes in the microseconds the lease is held: measured, about 1 call of the
// client's in some hundreds beside a loop of saves. (A look at every process's
// descriptors in /proc turns no one away, but takes milliseconds, by which time a writer
// that cut the file and wrote it has closed it unseen.) True when no one had it open for
// writing, or where it cannot be told (a file of another user's, a file system without
// leases); false when someone kept it open all the while.
bool WaitUntilNoOneWritesIt(int fd, int limitMs);

// The user's state folder for Brisko, made when asked to; empty where there is none.
std::string StateFolder(bool make);

// The file's real path (through every link), or the path as given when it does not
// resolve (no file yet).
std::string RealPath(const std::string& path);

// Opens `path` as `flags` say, O_NONBLOCK among them (a pipe named as the file must not
// hang us), and waits out a lease that another save holds on it, which refuses such an
// opening for its short while.
int OpenWaitingOutLeases(const std::string& path, int flags);

// Flushes the folder's entries (a rename or a new file in it) to the disk; gives 0 or the
// errno of a flush that failed (a folder that cannot be opened, or a file system that
// flushes no folders, is no failure).
int SyncFolder(const std::string& folder);

// Gives `to` every extended attribute of `from`: the ACL, the security label, the user's
// own. False when one of them cannot be set (the file system or our rights refuse it).
bool CopyAttributes(int from, int to);

// Removes what killed saves of ours left beside `target`: temporary files that no live
// save holds (each save locks its own). An empty `fileName`: those of every file.
void RemoveStaleTemporaries(const std::string& folder, const std::string& fileName);
// The two steps of it, for a walk through a folder that looks for more: whether `name` is
// the name of such a temporary file, and its removal from the open folder when it is one
// of this user's that no live save holds.
bool IsTemporaryOf(std::string_view name, const std::string& fileName);
void RemoveIfStale(DIR* folder, const char* name, uid_t me);

// Locks a temporary file of ours for as long as its save runs.
void HoldTemporary(int fd);

// Writes the file where it is, for when it cannot be replaced: only from the first byte
// that changes, flushed, the length set last. A complete, flushed copy of the old bytes
// with a record of the write is made first (none: nothing is written, Step::KeepCopy),
// and removed once the write has ended; an error puts the old bytes back as far as the
// system lets us. Written only while no other program has the file open for writing;
// what others append meanwhile stays in the file, after ours, and what they rewrite
// meanwhile is not written on: both are given back as Step::Overtaken, a rewrite made from
// a moment between our write calls as its change to the old bytes. Each wait for other
// writers lasts `writerWaitMs` at most.
FileFailure WriteInPlace(const std::string& path, std::string_view basis,
                         const std::string& newBytes, Overtaken* overtaken, int writerWaitMs);

// The most a file is written in with one system call (see WritePieces).
inline constexpr std::size_t kWriteChunk = 1 << 20;

}  // namespace brisko::posix
