#include "storage/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

// Reads the whole open file from its start into `bytes`: straight into the text, as long
// as it is the size the file was (no copy of every byte through a buffer); what the file
// gained meanwhile is read on in pieces. Gives 0 or the errno.
int ReadAllOf(int fd, const struct stat& st, std::string& bytes) {
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    AdviseLargePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    char spill[65536];
    while (true) {
        const bool room = have < bytes.size();
        const ssize_t n = ::pread(fd, room ? bytes.data() + have : spill,
                                  room ? bytes.size() - have : sizeof spill,
                                  static_cast<off_t>(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        if (!room)
            bytes.append(spill, static_cast<std::size_t>(n));
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);  // the file may have shrunk meanwhile
    return 0;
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
    // Read as a whole that no one changed meanwhile, and that no one is writing: the same
    // length and times before and after the reading, and no other program with the file
    // open for writing once it is read. A file being rewritten the Windows way (cut to
    // nothing, then written whole) is read again once that program is done.
    const auto start = std::chrono::steady_clock::now();
    for (int pause = 200;; pause = std::min(pause * 2, 5000)) {
        if (::fstat(fd.get(), &st) != 0) {
            content.error = errno;
            content.status = FileContent::Status::Unreadable;
            return content;
        }
        if (const int error = ReadAllOf(fd.get(), st, content.bytes)) {
            content.error = error;
            content.status = FileContent::Status::Unreadable;
            content.bytes.clear();
            return content;
        }
        struct stat after {};
        if (::fstat(fd.get(), &after) == 0 && after.st_size == st.st_size &&
            after.st_mtim.tv_sec == st.st_mtim.tv_sec &&
            after.st_mtim.tv_nsec == st.st_mtim.tv_nsec &&
            after.st_ctim.tv_sec == st.st_ctim.tv_sec &&
            after.st_ctim.tv_nsec == st.st_ctim.tv_nsec &&
            posix::WaitUntilNoOneWritesIt(fd.get(), 0))
            break;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kWriterWaitMs)) {
            content.bytes.clear();
            content.error = EBUSY;
            content.status = FileContent::Status::BeingWritten;
            return content;
        }
        ::usleep(static_cast<useconds_t>(pause));
    }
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
    // writes to it while ours goes in (one that rewrites it the Windows way, say, which
    // leaves it empty for a moment) is seen afterwards, once it is done.
    Fd old(exists ? ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1);
    struct stat was {};
    if (exists && (old.get() < 0 || ::fstat(old.get(), &was) != 0))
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

    // Ours is in. The file it displaced is the old one, unless another program put a file
    // of its own under the name just before the swap.
    struct stat is {};
    const bool displacedIsOld =
        exists && (!exchanged || (::lstat(temporary.c_str(), &is) == 0 && SameFile(is, was)));
    if (displacedIsOld && exchanged)
        ::unlink(temporary.c_str());  // no one finds it by a name any more
    // Reported once what another program wrote meanwhile has been looked at: ours is in.
    const int unflushed = posix::SyncFolder(folder);
    const FileFailure done = unflushed ? Failed(Step::FlushFolder, unflushed) : FileFailure{};
    if (!exists)
        return done;

    // Did another program write the old file meanwhile?
    std::string theirs;
    bool changed = false;
    if (displacedIsOld) {
        // Seen through our descriptor of it: who had it open for writing when ours went in
        // (no one else can open it by its name now) has finished once no one has; what it
        // holds then is final.
        posix::WaitUntilNoOneWritesIt(old.get(), kWriterWaitMs);
        if (posix::CheckHolds(old.get(), basis))
            changed = posix::ReadFrom(old.get(), 0, theirs);
    } else {
        old.Close();
        Fd displaced(::open(temporary.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        // What cannot be read is not merged: their change made of nothing would empty the file.
        if (displaced.get() >= 0) {
            posix::WaitUntilNoOneWritesIt(displaced.get(), kWriterWaitMs);
            if (posix::CheckHolds(displaced.get(), basis))
                changed = posix::ReadFrom(displaced.get(), 0, theirs);
        }
        ::unlink(temporary.c_str());
    }
    if (!changed)
        return done;
    if (overtaken) {
        overtaken->theirs = std::move(theirs);
        overtaken->now = Joined(newBytes);
    }
    return Failed(Step::Overtaken, 0);
}

}  // namespace brisko
