// The lock is flock() on the settings file itself (through a symlink, on its target), or
// on its folder while there is no file yet. A save replaces the file by a rename, so a
// Brisko that waited on the file it opened may get the lock of one that is no longer
// there: it then opens the path again.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/path_text.h"
#include "profiles/settings_lock.h"

namespace brisko {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::intptr_t LockSettingsFile(const std::string& path) {
    const std::string inPath = DirectoryPart(path, PathFlavour::Posix);
    const std::string folder = inPath.empty() ? std::string(".") : inPath;
    for (;;) {
        bool onFolder = false;
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && errno == ENOENT) {
            onFolder = true;
            fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd < 0)
            return -1;  // what we cannot open we can neither read nor change
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            ::close(fd);
            return -1;
        }
        struct stat held {
        }, now{};
        const bool there = ::stat(path.c_str(), &now) == 0;
        if (::fstat(fd, &held) == 0 &&
            (onFolder ? !there && errno == ENOENT : there && SameFile(held, now)))
            return fd;
        ::close(fd);  // replaced or made while we waited: lock what the path names now
    }
}

void UnlockSettingsFile(std::intptr_t held) {
    ::close(static_cast<int>(held));
}

}  // namespace brisko
