#pragma once

// The pieces of the POSIX file service (file_store_posix.cpp and its helpers).
#include <sys/types.h>

#include <string>
#include <string_view>

#include "profiles/file_store.h"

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

// Gives `to` every extended attribute of `from`: the ACL, the security label, the user's
// own. False when one of them cannot be set (the file system or our rights refuse it).
bool CopyAttributes(int from, int to);

// Removes what killed saves of ours left beside `target`: temporary files that no live
// save holds (each save locks its own).
void RemoveStaleTemporaries(const std::string& folder, const std::string& fileName);

// Locks a temporary file of ours for as long as its save runs.
void HoldTemporary(int fd);

// Writes the file where it is, for when it cannot be replaced: only from the first byte
// that changes, flushed, the length set last; a copy of the old bytes stays where the
// user can find it until the write has succeeded, and an error puts the old bytes back as
// far as the system lets us.
FileFailure WriteInPlace(const std::string& path, std::string_view basis,
                         const std::string& newBytes);

}  // namespace brisko::posix
