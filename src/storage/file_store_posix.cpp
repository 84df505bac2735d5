#include "storage/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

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
                      const BytePieces& newBytes, Overtaken* overtaken, int writerWaitMs) {
    if (::access(target.c_str(), W_OK) != 0)
        return failure;
    return posix::WriteInPlace(target, basis, Joined(newBytes), overtaken, writerWaitMs);
}

// Writes a new file from its pieces, straight from where they lie (no copy of them
// gathered first), in calls of a mebibyte or so. Measured: calls of 64 KiB took a fifth
// more of the kernel's time, and single calls of hundreds of megabytes ran into its
// throttling of dirty pages, up to four times slower.
int WritePieces(int fd, const BytePieces& pieces) {
    constexpr int kMostVectors = 1024;  // IOV_MAX on Linux
    iovec vectors[kMostVectors];
    off_t at = 0;
    std::size_t piece = 0, within = 0;  // where the bytes not yet written start
    for (;;) {
        while (piece < pieces.size() && within == pieces[piece].size()) {
            ++piece;
            within = 0;
        }
        if (piece == pieces.size())
            return 0;
        int count = 0;
        std::size_t bytes = 0;
        for (std::size_t p = piece, from = within;
             p < pieces.size() && count < kMostVectors && bytes < posix::kWriteChunk;
             ++p, from = 0) {
            const std::size_t take = std::min(pieces[p].size() - from, posix::kWriteChunk - bytes);
            if (take == 0)
                continue;
            vectors[count++] = {const_cast<char*>(pieces[p].data() + from), take};
            bytes += take;
        }
        const ssize_t n = ::pwritev(fd, vectors, count, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        at += n;
        for (auto left = static_cast<std::size_t>(n); left > 0;) {
            const std::size_t step = std::min(left, pieces[piece].size() - within);
            within += step;
            left -= step;
            if (within == pieces[piece].size()) {
                ++piece;
                within = 0;
            }
        }
    }
}

// Reads the whole open file from its start into `bytes`: straight into the buffer, as long
// as it is the size the file was (no copy of every byte through another, and none of zeros
// first); what the file gained meanwhile is read on in pieces, the first of them in the same
// call, so that a file that ends where it did needs one call. Gives 0 or the errno.
int ReadAllOf(int fd, const struct stat& st, FileBytes& bytes) {
    bytes = FileBytes::Unfilled(static_cast<std::size_t>(st.st_size));
    AdviseLargePages(bytes.data(), bytes.size());
    const std::size_t size = bytes.size();
    std::size_t have = 0;
    char spill[65536];
    for (;;) {
        const bool room = have < size;
        iovec into[2] = {{room ? bytes.data() + have : nullptr, room ? size - have : 0},
                         {spill, sizeof spill}};
        const ssize_t n =
            ::preadv(fd, room ? into : into + 1, room ? 2 : 1, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        const auto got = static_cast<std::size_t>(n);
        const std::size_t beyond = have + got > size ? have + got - std::max(have, size) : 0;
        if (beyond)
            bytes.Append(spill, beyond);
        have += got;
        // Short of what was asked past the size it had: the file ends there.
        if (got == 0 || (have >= size && beyond < sizeof spill))
            break;
    }
    bytes.Shrink(have);  // the file may have shrunk meanwhile
    return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// The file to be replaced: the one a symlink leads to, and what is there now.
struct Target {
    std::string path;
    struct stat st {};
    bool exists = false;
};

// Finds the file that `path` names.
FileFailure Inspect(const std::string& path, Target& target) {
    target.path = path;
    const bool seen = ::lstat(path.c_str(), &target.st) == 0;
    if (seen && !S_ISLNK(target.st.st_mode)) {
        target.exists = true;  // no link to follow: what lstat saw is the file
        return {};
    }
    if (seen) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
        if (!real)
            return Failed(Step::Inspect, errno);  // a dangling link: nothing of ours to replace
        target.path = real.get();
    }
    target.exists = ::stat(target.path.c_str(), &target.st) == 0;
    if (!target.exists && errno != ENOENT)
        return Failed(Step::Inspect, errno);
    return {};
}

// A file that is there and must not be written: no regular file, or one whose mode
// denies its owner writing.
FileFailure RefuseUnwritable(const struct stat& st) {
    if (!S_ISREG(st.st_mode))
        return Failed(Step::NotWritable, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if ((st.st_mode & S_IWUSR) == 0)
        return Failed(Step::NotWritable, EACCES);
    return {};
}

// Whether the file is written where it stands rather than replaced.
bool BelongsInPlace(const Target& target, std::string_view basis, const BytePieces& newBytes,
                    bool inPlace) {
    // Several names for one file: replacing it would split them apart.
    // Asked to write in place, only what does not shorten the file: a cut of its end
    // could take with it what another program appends at that moment.
    return target.st.st_nlink > 1 || (inPlace && SizeOf(newBytes) >= basis.size() &&
                                      ::access(target.path.c_str(), W_OK) == 0);
}

// The new file, beside the old one under a name of ours.
struct Temporary {
    std::string path;
    Fd fd;

    // Removes it: the save ends with `failure`.
    FileFailure Discard(FileFailure failure) const {
        ::unlink(path.c_str());
        return failure;
    }
};

// Makes the new file and locks it for as long as the save runs. What killed saves left
// beside the target went when the file's turn was taken (RecoverUnfinishedWrite), which
// every save runs in. Its descriptor is -1 and errno says why when it cannot be made.
Temporary MakeTemporary(const std::string& folder, const std::string& target) {
    const std::string name(FileNamePart(target, PathFlavour::Posix));
    std::string path = folder + "/." + name + ".brisko-XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0)
        posix::HoldTemporary(fd);
    return Temporary{std::move(path), Fd(fd)};
}

// The new file must be the old one in all but its bytes: owner, mode, then the extended
// attributes (the ACL among them, which the mode would otherwise reset). A file that was
// not there gets the mode the umask leaves.
FileFailure KeepOwner(const Target& target, int fd) {
    if (!target.exists)
        return ::fchmod(fd, NewFileMode()) != 0 ? Failed(Step::KeepOwner, errno) : FileFailure{};
    Fd old(::open(target.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const bool kept = ::fchown(fd, target.st.st_uid, target.st.st_gid) == 0 &&
                      ::fchmod(fd, target.st.st_mode & 07777) == 0 && old.get() >= 0 &&
                      posix::CopyAttributes(old.get(), fd);
    const int error = errno;
    // Closed first: a write in place keeps others out only with the file to itself.
    if (old.get() >= 0)
        old.Close();
    return kept ? FileFailure{} : Failed(Step::KeepOwner, error);
}

FileFailure WriteAndFlush(int fd, const BytePieces& newBytes) {
    if (const int error = WritePieces(fd, newBytes))
        return Failed(Step::Write, error);
    if (::fsync(fd) != 0)
        return Failed(Step::Flush, errno);
    return {};
}

// The old file from the last look at it to the end of the save: open, so that what
// another program writes to it while ours goes in is seen afterwards.
struct Swap {
    explicit Swap(int fd) : old(fd) {}
    Fd old;
    struct stat was {};
    bool exchanged = false;  // swapped with ours, not renamed over
};

// The last moment before the new bytes take the old ones' place: were they computed from
// what the file holds now? `swap` holds the old file, opened just before.
FileFailure LastLook(const Target& target, std::string_view basis, Swap& swap) {
    if (target.exists && (swap.old.get() < 0 || ::fstat(swap.old.get(), &swap.was) != 0))
        return errno == ENOENT ? Failed(Step::Changed, 0) : Failed(Step::Read, errno);
    // No lease: a program that opens the file without waiting (Wine's) would fail on it. What
    // another program writes from now on is seen in the file ours displaces.
    return target.exists ? posix::CheckHolds(swap.old.get(), swap.was, basis)
                         : posix::CheckStillHolds(target.path, basis);
}

// Puts the new file under the file's name.
FileFailure PutInPlace(const Target& target, const std::string& temporary, Swap& swap) {
    // Swapped, where the system can: the file it displaces, whatever another program put
    // there at the last moment, is then under the temporary name to be looked at.
    swap.exchanged = target.exists && posix::ExchangeFiles(temporary, target.path);
    if (!target.exists) {
        // A file another program made meanwhile is not replaced unseen.
        if (const int error = posix::RenameNoReplace(temporary, target.path))
            return error == EEXIST ? Failed(Step::Changed, 0) : Failed(Step::Rename, error);
    } else if (!swap.exchanged && ::rename(temporary.c_str(), target.path.c_str()) != 0) {
        return Failed(Step::Rename, errno);
    }
    return {};
}

// Whether the file that ours displaced is the old one, and not a file of its own that
// another program put under the name just before the swap.
bool DisplacedIsOld(const Target& target, const std::string& temporary, const Swap& swap) {
    struct stat is {};
    return target.exists &&
           (!swap.exchanged || (::lstat(temporary.c_str(), &is) == 0 && SameFile(is, swap.was)));
}

// What an open file holds when it no longer holds `basis`, read once no one has it open
// for writing; false when it still holds `basis` or cannot be read.
bool ReadChangeFrom(int fd, std::string_view basis, std::string& theirs, int writerWaitMs) {
    // Only those who had it open when ours went in can write it now (no one finds it by its
    // name any more): once none of them has it open for writing, what it holds is final.
    posix::WaitUntilNoOneWritesIt(fd, writerWaitMs);
    return posix::CheckHolds(fd, basis) && posix::ReadFrom(fd, 0, theirs);
}

// Whether another program wrote the file that ours displaced while ours went in, and what
// it holds then: seen through our descriptor of the old file, or under the temporary name
// where the swap put another program's file. That one is removed.
bool ReadTheirChange(Swap& swap, bool displacedIsOld, const std::string& temporary,
                     std::string_view basis, std::string& theirs, int writerWaitMs) {
    if (displacedIsOld)
        return ReadChangeFrom(swap.old.get(), basis, theirs, writerWaitMs);
    swap.old.Close();
    Fd displaced(::open(temporary.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // What cannot be read is not merged: their change made of nothing would empty the file.
    const bool changed =
        displaced.get() >= 0 && ReadChangeFrom(displaced.get(), basis, theirs, writerWaitMs);
    ::unlink(temporary.c_str());
    return changed;
}

// Ours is in: the folder is flushed, and what another program wrote at the last moment
// to the file it displaced is given back as Overtaken.
FileFailure LookAtTheDisplaced(const Target& target, const std::string& folder,
                               const std::string& temporary, std::string_view basis,
                               const BytePieces& newBytes, Swap& swap, Overtaken* overtaken,
                               int writerWaitMs) {
    const bool displacedIsOld = DisplacedIsOld(target, temporary, swap);
    if (displacedIsOld && swap.exchanged)
        ::unlink(temporary.c_str());  // no one finds it by a name any more
    // Reported once what another program wrote meanwhile has been looked at: ours is in.
    const int unflushed = posix::SyncFolder(folder);
    const FileFailure done = unflushed ? Failed(Step::FlushFolder, unflushed) : FileFailure{};
    if (!target.exists)
        return done;
    std::string theirs;
    if (!ReadTheirChange(swap, displacedIsOld, temporary, basis, theirs, writerWaitMs))
        return done;
    if (overtaken) {
        overtaken->theirs = std::move(theirs);
        overtaken->now = Joined(newBytes);
    }
    return Failed(Step::Overtaken, 0);
}

}  // namespace

FileContent ReadWholeFile(const std::string& path, int writerWaitMs) {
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
    // Read as a whole that no one changed meanwhile, and that no one is writing: the same
    // length and times before and after the reading, and no other program with the file
    // open for writing once it is read. A file being rewritten the Windows way (cut to
    // nothing, then written whole) is read again once that program is done.
    int error = 0;
    bool looked = true;  // the first try goes by the look just taken
    const bool whole = posix::RetryFor(writerWaitMs, [&] {
        const bool look = !std::exchange(looked, false);
        error =
            look && ::fstat(fd.get(), &st) != 0 ? errno : ReadAllOf(fd.get(), st, content.bytes);
        if (error)
            return true;  // no use trying again
        struct stat after {};
        return ::fstat(fd.get(), &after) == 0 && after.st_size == st.st_size &&
               after.st_mtim.tv_sec == st.st_mtim.tv_sec &&
               after.st_mtim.tv_nsec == st.st_mtim.tv_nsec &&
               after.st_ctim.tv_sec == st.st_ctim.tv_sec &&
               after.st_ctim.tv_nsec == st.st_ctim.tv_nsec &&
               posix::WaitUntilNoOneWritesIt(fd.get(), 0);
    });
    if (error || !whole) {
        content.bytes.clear();
        content.error = error ? error : EBUSY;
        content.status =
            error ? FileContent::Status::Unreadable : FileContent::Status::BeingWritten;
        return content;
    }
    content.status = FileContent::Status::Read;
    return content;
}

FileFailure ReplaceWholeFile(const std::string& path, std::string_view basis,
                             const BytePieces& newBytes, Overtaken* overtaken, bool inPlace,
                             int writerWaitMs) {
    Target target;
    if (const FileFailure failure = Inspect(path, target))
        return failure;
    if (target.exists) {
        if (const FileFailure refused = RefuseUnwritable(target.st))
            return refused;
        if (BelongsInPlace(target, basis, newBytes, inPlace))
            return posix::WriteInPlace(target.path, basis, Joined(newBytes), overtaken,
                                       writerWaitMs);
    }

    const std::string folder = Folder(target.path);
    const Temporary temporary = MakeTemporary(folder, target.path);
    if (temporary.fd.get() < 0) {
        const FileFailure failure = Failed(Step::CreateTemporary, errno);
        return target.exists
                   ? InPlaceOr(failure, target.path, basis, newBytes, overtaken, writerWaitMs)
                   : failure;
    }
    if (const FileFailure failure = KeepOwner(target, temporary.fd.get())) {
        // Where one cannot be carried over, the file is written in place instead: a
        // replaced file would change hands or lose what it had.
        return target.exists ? InPlaceOr(temporary.Discard(failure), target.path, basis, newBytes,
                                         overtaken, writerWaitMs)
                             : temporary.Discard(failure);
    }
    if (const FileFailure failure = WriteAndFlush(temporary.fd.get(), newBytes))
        return temporary.Discard(failure);

    // The old file stays open from the last look at it: a lease on it, taken before that
    // look, tells whether anyone opened it since.
    Swap swap(target.exists ? ::open(target.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1);
    if (const FileFailure changed = LastLook(target, basis, swap))
        return temporary.Discard(changed);
    if (const FileFailure failure = PutInPlace(target, temporary.path, swap))
        return temporary.Discard(failure);
    return LookAtTheDisplaced(target, folder, temporary.path, basis, newBytes, swap, overtaken,
                              writerWaitMs);
}

}  // namespace brisko
