#include "storage/posix_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace brisko::posix {

Fd::~Fd() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool Fd::Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

FileFailure Failed(FileFailure::Step step, int error) {
    return FileFailure{step, error};
}

int WriteAll(int fd, std::string_view bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, std::min(bytes.size() - done, kWriteChunk),
                     offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

FileFailure CheckStillHolds(const std::string& path, std::string_view basis) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return basis.empty() ? FileFailure{} : Failed(FileFailure::Step::Changed, 0);
        return Failed(FileFailure::Step::Read, errno);
    }
    return CheckHolds(fd.get(), basis);
}

FileFailure CheckHolds(int fd, std::string_view basis) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Failed(FileFailure::Step::Read, errno);
    return CheckHolds(fd, st, basis);
}

FileFailure CheckHolds(int fd, const struct stat& st, std::string_view basis) {
    using Step = FileFailure::Step;
    if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != basis.size())
        return Failed(Step::Changed, 0);
    char buffer[65536];
    std::size_t at = 0;
    for (;;) {
        // A byte more than the rest of `basis`, where that fits: a file that goes on past
        // it shows so in this call, and one that ends there needs no further call to say so.
        const std::size_t want = std::min(sizeof buffer, basis.size() - at + 1);
        const ssize_t n = ::pread(fd, buffer, want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failed(Step::Read, errno);
        const auto got = static_cast<std::size_t>(n);
        if (at + got > basis.size() || std::memcmp(buffer, basis.data() + at, got) != 0)
            return Failed(Step::Changed, 0);
        at += got;
        if (got == 0 || (at == basis.size() && got < want))
            break;
    }
    return at == basis.size() ? FileFailure{} : Failed(Step::Changed, 0);
}

bool HoldsAt(int fd, off_t at, std::string_view bytes) {
    char buffer[65536];
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pread(fd, buffer, std::min(sizeof buffer, bytes.size() - done),
                                  at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || std::memcmp(buffer, bytes.data() + done, static_cast<std::size_t>(n)) != 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadFrom(int fd, off_t from, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (off_t at = from;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

bool ExchangeFiles(const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
    (void)a;
    (void)b;
    return false;
#endif
}

int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // A second name made for the file refuses, in the same one step, to take one that
    // exists: a plain rename would put ours over a file another program made meanwhile.
    if (::link(from.c_str(), to.c_str()) == 0) {
        (void)::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // A file system without second names: only the look just before the rename is left.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool WaitUntilNoOneWritesIt(int fd, int limitMs) {
#ifdef F_SETLEASE
    // Should an opener break it in the moment it is held, the system tells us with a
    // signal: SIGURG, which is ignored unless handled, never SIGIO, which would end us.
    (void)::fcntl(fd, F_SETSIG, SIGURG);
    return RetryFor(limitMs, [fd] {
        if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
            (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
            return true;
        }
        return errno != EAGAIN;  // no lease to be had here: nothing can be told
    });
#else
    (void)fd;
    (void)limitMs;
    return true;
#endif
}

int OpenWaitingOutLeases(const std::string& path, int flags) {
    // The system breaks a lease within its lease-break-time at most, so this ends.
    for (;;) {
        const int fd = ::open(path.c_str(), flags);
        if (fd >= 0 || errno != EWOULDBLOCK)
            return fd;
        ::usleep(200);
    }
}

int SyncFolder(const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) == 0 || errno == EINVAL || errno == ENOTSUP)
        return 0;
    return errno;
}

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

bool CopyAttributes(int from, int to) {
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;  // a file system without them: nothing to lose
    if (size == 0)
        return true;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = ::flistxattr(from, names.data(), names.size());
    if (size < 0)
        return false;
    std::vector<char> value;
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            return false;
        value.resize(static_cast<std::size_t>(length));
        if (::fgetxattr(from, name, value.data(), value.size()) != length ||
            ::fsetxattr(to, name, value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

void HoldTemporary(int fd) {
    (void)::flock(fd, LOCK_EX | LOCK_NB);
}

bool IsTemporaryOf(std::string_view name, const std::string& fileName) {
    if (fileName.empty())
        return name.size() > 15 && name.front() == '.' &&
               name.substr(name.size() - 14, 8) == ".brisko-";
    const std::string prefix = "." + fileName + ".brisko-";
    return name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix;
}

void RemoveIfStale(DIR* folder, const char* name, uid_t me) {
    Fd fd(::openat(::dirfd(folder), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me)
        return;
    // A save that runs holds its file locked; one that was killed holds nothing.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
        (void)::unlinkat(::dirfd(folder), name, 0);
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& fileName) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir.get()))
        if (IsTemporaryOf(entry->d_name, fileName))
            RemoveIfStale(dir.get(), entry->d_name, me);
}

}  // namespace brisko::posix
