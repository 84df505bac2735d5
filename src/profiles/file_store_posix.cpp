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
                      const std::string& newBytes, Overtaken* overtaken) {
    if (::access(target.c_str(), W_OK) != 0)
        return failure;
    return posix::WriteInPlace(target, basis, newBytes, overtaken);
}

}  // namespace

FileContent ReadWholeFile(const std::string& path) {
    FileContent content;
    // Without blocking: a pipe named as the file must not hang us in open().
    Fd fd(posix::OpenWaitingOutLeases(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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
    // Straight into the text, as long as it is the size the file was: no copy of every
    // byte through a buffer. What the file gained meanwhile is read on in pieces.
    std::string& bytes = content.bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    char spill[65536];
    while (true) {
        const bool room = have < bytes.size();
        const ssize_t n = ::read(fd.get(), room ? bytes.data() + have : spill,
                                 room ? bytes.size() - have : sizeof spill);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            content.error = errno;
            content.status = FileContent::Status::Unreadable;
            bytes.clear();
            return content;
        }
        if (n == 0)
            break;
        if (!room)
            bytes.append(spill, static_cast<std::size_t>(n));
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);  // the file may have shrunk meanwhile
    content.status = FileContent::Status::Read;
    return content;
}

FileFailure ReplaceWholeFile(const std::string& path, std::string_view basis,
                             const std::string& newBytes, Overtaken* overtaken, bool inPlace) {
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
        // Asked to write in place, only what does not shorten the file: a cut of its end
        // could take with it what another program appends at that moment.
        if (st.st_nlink > 1 ||
            (inPlace && newBytes.size() >= basis.size() && ::access(target.c_str(), W_OK) == 0))
            return posix::WriteInPlace(target, basis, newBytes, overtaken);
    }

    const std::string folder = Folder(target);
    const std::string name(FileNamePart(target, PathFlavour::Posix));
    posix::RemoveStaleTemporaries(folder, name);
    std::string temporary = folder + "/." + name + ".brisko-XXXXXX";
    Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        const FileFailure failure = Failed(Step::CreateTemporary, errno);
        return exists ? InPlaceOr(failure, target, basis, newBytes, overtaken) : failure;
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
        const bool kept = ::fchown(fd.get(), st.st_uid, st.st_gid) == 0 &&
                          ::fchmod(fd.get(), st.st_mode & 07777) == 0 && old.get() >= 0 &&
                          posix::CopyAttributes(old.get(), fd.get());
        const int error = errno;
        // Closed first: a write in place keeps others out only with the file to itself.
        if (old.get() >= 0)
            old.Close();
        if (!kept)
            return InPlaceOr(discard(Failed(Step::KeepOwner, error)), target, basis, newBytes,
                             overtaken);
    } else if (::fchmod(fd.get(), NewFileMode()) != 0) {
        return discard(Failed(Step::KeepOwner, errno));
    }
    if (const int error = posix::WriteAll(fd.get(), newBytes, 0))
        return discard(Failed(Step::Write, error));
    if (::fsync(fd.get()) != 0)
        return discard(Failed(Step::Flush, errno));

    // The last moment before the new bytes take the old ones' place: were they computed
    // from what the file holds now? The old file stays open, so that what another program
    // appends to it while ours goes in is seen afterwards.
    Fd old(exists ? ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1);
    if (exists && old.get() < 0)
        return discard(errno == ENOENT ? Failed(Step::Changed, 0) : Failed(Step::Read, errno));
    if (const FileFailure changed =
            exists ? posix::CheckHolds(old.get(), basis) : posix::CheckStillHolds(target, basis))
        return discard(changed);
    // Swapped, where the system can: the file it displaces, whatever another program put
    // there at the last moment, is then under the temporary name to be looked at.
    const bool exchanged = exists && posix::ExchangeFiles(temporary, target);
    if (!exists) {
        // A file another program made meanwhile is not replaced unseen.
        if (const int error = posix::RenameNoReplace(temporary, target))
            return discard(error == EEXIST ? Failed(Step::Changed, 0)
                                           : Failed(Step::Rename, error));
    } else if (!exchanged && ::rename(temporary.c_str(), target.c_str()) != 0) {
        return discard(Failed(Step::Rename, errno));
    }
    posix::SyncFolder(folder);
    if (!exists)
        return {};

    // Ours is in. Did another program write the old file meanwhile?
    std::string theirs;
    bool changed = false;
    if (exchanged) {
        struct stat was {};
        struct stat is {};
        const bool statted = ::fstat(old.get(), &was) == 0;
        old.Close();
        Fd displaced(::open(temporary.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        // A writer that opened the old file before the swap may write it a moment later:
        // once no one else has it open, what it holds is final.
        if (displaced.get() >= 0)
            posix::WaitUntilNoOneElseHasItOpen(displaced.get());
        changed = displaced.get() < 0 || !statted || ::fstat(displaced.get(), &is) != 0 ||
                  is.st_ino != was.st_ino || is.st_dev != was.st_dev ||
                  posix::CheckHolds(displaced.get(), basis);
        if (changed && displaced.get() >= 0)
            changed = posix::ReadFrom(displaced.get(), 0, theirs);
        posix::EndWait(displaced.get());
        ::unlink(temporary.c_str());
    } else {
        // Renamed over: the old file is seen through our descriptor of it.
        posix::WaitUntilNoOneElseHasItOpen(old.get());
        if (posix::CheckHolds(old.get(), basis))
            changed = posix::ReadFrom(old.get(), 0, theirs);
        posix::EndWait(old.get());
    }
    if (!changed)
        return {};
    if (overtaken) {
        overtaken->theirs = std::move(theirs);
        overtaken->now = newBytes;
    }
    return Failed(Step::Overtaken, 0);
}

}  // namespace brisko
