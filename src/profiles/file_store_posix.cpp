#include "profiles/file_store.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace brisko {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const std::string& bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool OwnerMayWrite(const struct stat& st) {
    return (st.st_mode & S_IWUSR) != 0;
}

// Rewrites the file's bytes where they are; on failure puts the old bytes back as far as
// the system lets us.
bool WriteInPlace(const std::string& path, const std::string& oldBytes,
                  const std::string& newBytes) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    const bool ok = WriteAll(fd.get(), newBytes, 0) &&
                    ::ftruncate(fd.get(), static_cast<off_t>(newBytes.size())) == 0 &&
                    ::fsync(fd.get()) == 0;
    if (!ok) {
        if (WriteAll(fd.get(), oldBytes, 0))
            (void)::ftruncate(fd.get(), static_cast<off_t>(oldBytes.size()));
        return false;
    }
    return fd.Close();
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

FileContent ReadWholeFile(const std::string& path) {
    FileContent content;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        content.status =
            errno == ENOENT ? FileContent::Status::Missing : FileContent::Status::Unreadable;
        return content;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        content.status = FileContent::Status::Unreadable;
        return content;
    }
    content.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            content.status = FileContent::Status::Unreadable;
            content.bytes.clear();
            return content;
        }
        if (n == 0)
            break;
        content.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    content.status = FileContent::Status::Read;
    return content;
}

bool ReplaceWholeFile(const std::string& path, const std::string& oldBytes,
                      const std::string& newBytes) {
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
        if (!real)
            return false;  // a dangling link: nothing of ours to replace
        target = real.get();
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists) {
        if (!S_ISREG(st.st_mode) || !OwnerMayWrite(st))
            return false;
        // Several names for one file: replacing it would split them apart.
        if (st.st_nlink > 1)
            return WriteInPlace(target, oldBytes, newBytes);
    }

    std::string temporary = Folder(target) + "/." + BaseName(target) + ".brisko-XXXXXX";
    Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        if (exists && ::access(target.c_str(), W_OK) == 0)
            return WriteInPlace(target, oldBytes, newBytes);
        return false;
    }
    auto discard = [&] { ::unlink(temporary.c_str()); };
    if (exists) {
        // Without the right to keep the owner, a replaced file would change hands: write it
        // in place instead.
        if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
            discard();
            return ::access(target.c_str(), W_OK) == 0 && WriteInPlace(target, oldBytes, newBytes);
        }
    }
    const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
    if (::fchmod(fd.get(), mode) != 0 || !WriteAll(fd.get(), newBytes, 0) ||
        ::fsync(fd.get()) != 0 || !fd.Close()) {
        discard();
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        discard();
        return false;
    }
    Fd folder(::open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        (void)::fsync(folder.get());
    return true;
}

}  // namespace brisko
