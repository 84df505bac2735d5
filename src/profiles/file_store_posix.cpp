#include "profiles/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/path_text.h"
#include "profiles/posix_file.h"

namespace brisko {

namespace {

using posix::Failed;
using posix::Fd;
using Step = FileFailure::Step;

// The folder that holds the file, where its replacement is made.
std::string Folder(const std::string& path) {
    std::string folder = DirectoryPart(path, PathFlavour::Posix);
    return folder.empty() ? std::string(".") : folder;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes in place where the file allows it, else gives `failure`.
FileFailure InPlaceOr(FileFailure failure, const std::string& target, std::string_view basis,
                      const std::string& newBytes) {
    if (::access(target.c_str(), W_OK) != 0)
        return failure;
    return posix::WriteInPlace(target, basis, newBytes);
}

}  // namespace

FileContent ReadWholeFile(const std::string& path) {
    FileContent content;
    // Without blocking: a pipe named as the file must not hang us in open().
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        content.error = errno;
        content.status =
            errno == ENOENT ? FileContent::Status::Missing : FileContent::Status::Unreadable;
        return content;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        content.error = errno;
        content.status = FileContent::Status::Unreadable;
        return content;
    }
    if (!S_ISREG(st.st_mode)) {
        content.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        content.status = FileContent::Status::NotAFile;
        return content;
    }
    content.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            content.error = errno;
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

FileFailure ReplaceWholeFile(const std::string& path, std::string_view basis,
                             const std::string& newBytes) {
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
        if (!real)
            return Failed(Step::Inspect, errno);  // a dangling link: nothing of ours to replace
        target = real.get();
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return Failed(Step::Inspect, errno);
    if (exists) {
        if (!S_ISREG(st.st_mode))
            return Failed(Step::NotWritable, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        if ((st.st_mode & S_IWUSR) == 0)
            return Failed(Step::NotWritable, EACCES);
        // Several names for one file: replacing it would split them apart.
        if (st.st_nlink > 1)
            return posix::WriteInPlace(target, basis, newBytes);
    }

    const std::string folder = Folder(target);
    const std::string name(FileNamePart(target, PathFlavour::Posix));
    posix::RemoveStaleTemporaries(folder, name);
    std::string temporary = folder + "/." + name + ".brisko-XXXXXX";
    Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        const FileFailure failure = Failed(Step::CreateTemporary, errno);
        return exists ? InPlaceOr(failure, target, basis, newBytes) : failure;
    }
    posix::HoldTemporary(fd.get());
    auto discard = [&](FileFailure failure) {
        ::unlink(temporary.c_str());
        return failure;
    };
    if (exists) {
        // The new file must be the old one in all but its bytes: owner, mode, then the
        // extended attributes (the ACL among them, which the mode would otherwise reset).
        // Where one cannot be carried over, the file is written in place instead: a
        // replaced file would change hands or lose what it had.
        Fd old(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0 ||
            ::fchmod(fd.get(), st.st_mode & 07777) != 0 || old.get() < 0 ||
            !posix::CopyAttributes(old.get(), fd.get()))
            return InPlaceOr(discard(Failed(Step::KeepOwner, errno)), target, basis, newBytes);
    } else if (::fchmod(fd.get(), NewFileMode()) != 0) {
        return discard(Failed(Step::KeepOwner, errno));
    }
    if (const int error = posix::WriteAll(fd.get(), newBytes, 0))
        return discard(Failed(Step::Write, error));
    if (::fsync(fd.get()) != 0)
        return discard(Failed(Step::Flush, errno));
    // The last moment before the new bytes take the old ones' place: were they computed
    // from what the file holds now?
    if (const FileFailure changed = posix::CheckStillHolds(target, basis))
        return discard(changed);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return discard(Failed(Step::Rename, errno));
    Fd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        (void)::fsync(folderFd.get());
    return {};
}

}  // namespace brisko
