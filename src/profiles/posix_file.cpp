/*
 * Carries out the low-level steps of saving a file with POSIX calls: complete writes, a check that
 * the disk still holds the text a change started from, attribute copying, and the care of
 * temporary files. Errors come back as return values, as a FileFailure, an errno or false.
 * HoldTemporary and RemoveStaleTemporaries work as a pair through flock: the lock taken by the
 * first keeps the second from deleting that file.
 */
#include "profiles/posix_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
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
    // Forgotten before the close, so that the destructor cannot close the same number again, even
    // when this close reports an error.
    fd_ = -1;
    return ::close(fd) == 0;
}

FileFailure Failed(FileFailure::Step step, int error) {
    return FileFailure{step, error};
}

int WriteAll(int fd, std::string_view bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part: of 10 bytes for offset 100, if 4 go in, the next call writes
        // 6 at 104.
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno, so it is given as ENOSPC; trying again could loop
        // forever.
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

FileFailure CheckStillHolds(const std::string& path, std::string_view basis) {
    using Step = FileFailure::Step;
    // O_NONBLOCK keeps the open from hanging on a FIFO; the S_ISREG test below then turns it away.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return basis.empty() ? FileFailure{} : Failed(Step::Changed, 0);
        return Failed(Step::Read, errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Failed(Step::Read, errno);
    if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != basis.size())
        return Failed(Step::Changed, 0);
    // Compared a block at a time: no copy of the whole file.
    char buffer[65536];
    std::size_t at = 0;
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failed(Step::Read, errno);
        if (n == 0)
            break;
        const auto got = static_cast<std::size_t>(n);
        // The file may have grown since fstat, so the length is tested before memcmp can read past
        // the end of `basis`.
        if (at + got > basis.size() || std::memcmp(buffer, basis.data() + at, got) != 0)
            return Failed(Step::Changed, 0);
        at += got;
    }
    return at == basis.size() ? FileFailure{} : Failed(Step::Changed, 0);
}

bool CopyAttributes(int from, int to) {
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;  // a file system without them: nothing to lose
    std::vector<char> names(static_cast<std::size_t>(size));
    size = ::flistxattr(from, names.data(), names.size());
    if (size < 0)
        return false;
    std::vector<char> value;
    // The list is names back to back, each ended by a zero byte, hence the step of strlen + 1.
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            return false;
        value.resize(static_cast<std::size_t>(length));
        // A length other than the one just asked for means that the attribute changed in between,
        // which counts as a failure.
        if (::fgetxattr(from, name, value.data(), value.size()) != length ||
            ::fsetxattr(to, name, value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

void HoldTemporary(int fd) {
    (void)::flock(fd, LOCK_EX | LOCK_NB);
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& fileName) {
    const std::string prefix = "." + fileName + ".brisko-";
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // For "a.ini" the prefix ".a.ini.brisko-" has 14 characters, so only names of exactly 20
        // go on.
        if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix)
            continue;
        Fd fd(::openat(::dirfd(dir.get()), entry->d_name,
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != me)
            continue;
        // A save that runs holds its file locked; one that was killed holds nothing.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            (void)::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

}  // namespace brisko::posix
