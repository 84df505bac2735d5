// The lock is flock() on the folder that really holds the file (through symlinks), which
// stays the same when a save replaces the file by a rename; and, for a file with more than
// one name, on the file itself too, which a write in place keeps, so that a Brisko that
// came by another name waits as well. Always the folder first. Neither is waited for here
// (the caller tries again, with its limit), so no two ever wait on each other. Where the
// folder cannot be opened, the file alone is locked; it may then be replaced between two
// tries, which is why each try opens the path again.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "base/path_text.h"
#include "storage/posix_file.h"
#include "storage/settings_lock.h"

namespace brisko {

namespace {

enum class Try { Taken, Busy, Failed };

// Never waits: the wait, with its limit, is the caller's.
Try TryLock(int fd) {
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0)
        return Try::Taken;
    return errno == EWOULDBLOCK ? Try::Busy : Try::Failed;
}

// The file opened to be locked, for reading alone: an opening for writing, held all the
// while, would tell our own reads that someone is writing the file.
int OpenToLock(const std::string& path) {
    return posix::OpenWaitingOutLeases(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// The file alone, opened again should a save have replaced it meanwhile: its descriptor,
// -1 when it cannot be locked at all, nothing while another process holds it.
std::optional<int> LockFileItself(const std::string& path) {
    for (;;) {
        const int fd = OpenToLock(path);
        if (fd < 0)
            return -1;
        struct stat held {
        }, now{};
        if (const Try taken = TryLock(fd); taken != Try::Taken) {
            ::close(fd);
            if (taken == Try::Busy)
                return std::nullopt;
            return -1;
        }
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            return fd;
        ::close(fd);
    }
}

}  // namespace

std::optional<LockHandles> TryLockSettingsFile(const std::string& path) {
    std::string real = posix::RealPath(path);
    const std::string inPath = DirectoryPart(real, PathFlavour::Posix);
    const std::string folder = inPath.empty() ? std::string(".") : inPath;
    LockHandles held;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const Try onFolder = folderFd < 0 ? Try::Failed : TryLock(folderFd);
    if (onFolder != Try::Taken) {
        if (folderFd >= 0)
            ::close(folderFd);
        if (onFolder == Try::Busy)
            return std::nullopt;
        const std::optional<int> own = LockFileItself(real);
        if (!own)
            return std::nullopt;
        held.first = *own;
        held.file = std::move(real);
        return held;
    }
    held.first = folderFd;
    struct stat st {};
    if (::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
        // Both or neither: the folder is given up again while the file is another's.
        const std::optional<int> own = LockFileItself(real);
        if (!own) {
            ::close(folderFd);
            return std::nullopt;
        }
        held.second = *own;
    }
    held.file = std::move(real);
    return held;
}

void UnlockSettingsFile(const LockHandles& held) {
    if (held.second >= 0)
        ::close(static_cast<int>(held.second));
    if (held.first >= 0)
        ::close(static_cast<int>(held.first));
}

}  // namespace brisko
