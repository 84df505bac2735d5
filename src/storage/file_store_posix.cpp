#include "storage/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/large_pages.h"
#include "base/path_text.h"
#include "storage/posix_file.h"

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
                      const BytePieces& newBytes, Overtaken* overtaken) {
    if (::access(target.c_str(), W_OK) != 0)
        return failure;
    return posix::WriteInPlace(target, basis, Joined(newBytes), overtaken);
}

// Writes a new file from its pieces. The long ones (the runs of the file as it was read)
// go straight from where they lie, in writes of 64 KiB (measured: larger ones cost the
// kernel more); the short ones between them (the lines an edit made) are gathered, so
// that many changed lines still cost few calls.
int WritePieces(int fd, const BytePieces& pieces) {
    constexpr std::size_t kGathered = 1 << 16;
    std::string gathered;
    off_t at = 0;
    auto flush = [&] {
        const int error = posix::WriteAll(fd, gathered, at);
        at += static_cast<off_t>(gathered.size());
        gathered.clear();
        return error;
    };
    for (const std::string_view piece : pieces) {
        if (piece.size() < kGathered / 4) {
            if (gathered.size() + piece.size() > kGathered)
                if (const int error = flush())
                    return error;
            if (gathered.empty())
                gathered.reserve(kGathered);
            gathered.append(piece);
            continue;
        }
        if (const int error = flush())
            return error;
        if (const int error = posix::WriteAll(fd, piece, at))
            return error;
        at += static_cast<off_t>(piece.size());
    }
    return flush();
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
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
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    AdviseLargePages(bytes.data(), bytes.capacity());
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
                             const BytePieces& newBytes, Overtaken* overtaken, bool inPlace) {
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
            (inPlace && SizeOf(newBytes) >= basis.size() && ::access(target.c_str(), W_OK) == 0))
            return posix::WriteInPlace(target, basis, Joined(newBytes), overtaken);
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
    if (const int error = WritePieces(fd.get(), newBytes))
        return discard(Failed(Step::Write, error));
    if (::fsync(fd.get()) != 0)
        return discard(Failed(Step::Flush, errno));

    // The last moment before the new bytes take the old ones' place: were they computed
    // from what the file holds now? The old file stays open, so that what another program
    // writes to it while ours goes in is seen afterwards; a lease on it, taken before this
    // look, tells whether anyone opened it since.
    Fd old(exists ? ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1);
    struct stat was {};
    if (exists && (old.get() < 0 || ::fstat(old.get(), &was) != 0))
        return discard(errno == ENOENT ? Failed(Step::Changed, 0) : Failed(Step::Read, errno));
    // A lease tells whether anyone opens it from now on: the system grants one only while no
    // one else has the file open, and breaks it when anyone opens or cuts it, the opener
    // waiting until we let go. Still whole at the end, it proves that no one wrote the file
    // meanwhile, without a look at its bytes.
    const bool leased = exists && posix::WaitUntilNoOneElseHasItOpen(old.get(), 1, 0);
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

    // Ours is in. The file it displaced is the old one, unless another program put a file
    // of its own under the name just before the swap.
    struct stat is {};
    const bool displacedIsOld =
        exists && (!exchanged || (::lstat(temporary.c_str(), &is) == 0 && SameFile(is, was)));
    if (displacedIsOld && exchanged)
        ::unlink(temporary.c_str());  // no one finds it by a name any more
    // Nobody has opened it since it was found to hold `basis`: it still does. One who was on
    // the way in as we looked, and has it open by now, keeps a new lease from being had.
    bool untouched = leased && displacedIsOld && posix::LeaseIsWhole(old.get());
    if (leased)
        posix::EndWait(old.get());  // an opener its break holds up goes on now
    untouched = untouched && posix::WaitUntilNoOneElseHasItOpen(old.get(), 1, 0);
    if (untouched)
        posix::EndWait(old.get());
    posix::SyncFolder(folder);
    if (!exists || untouched)
        return {};

    // Did another program write the old file meanwhile?
    std::string theirs;
    bool changed = false;
    if (displacedIsOld) {
        // Seen through our descriptor of it; once no one else has it open, what it holds is
        // final.
        posix::WaitUntilNoOneElseHasItOpen(old.get());
        if (posix::CheckHolds(old.get(), basis))
            changed = posix::ReadFrom(old.get(), 0, theirs);
        posix::EndWait(old.get());
    } else {
        old.Close();
        Fd displaced(::open(temporary.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        // What cannot be read is not merged: their change made of nothing would empty the file.
        if (displaced.get() >= 0) {
            posix::WaitUntilNoOneElseHasItOpen(displaced.get());
            if (posix::CheckHolds(displaced.get(), basis))
                changed = posix::ReadFrom(displaced.get(), 0, theirs);
            posix::EndWait(displaced.get());
        }
        ::unlink(temporary.c_str());
    }
    if (!changed)
        return {};
    if (overtaken) {
        overtaken->theirs = std::move(theirs);
        overtaken->now = Joined(newBytes);
    }
    return Failed(Step::Overtaken, 0);
}

}  // namespace brisko
