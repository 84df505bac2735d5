// Writing a settings file where it stands, for the files that cannot be replaced (several
// hard links, a folder we may not create files in, an owner we cannot keep), and undoing
// such a write that a killed Brisko left half done.
//
// Before the first byte is written, a complete copy of the old bytes is made, flushed and
// put in place under its final name by a rename; it starts with a record of the write
// (old length, new length, hash of the new bytes and the file's path). The copy goes once
// the write has reached the disk. A copy found later means the write may not have ended:
// the file's bytes then tell which it was.
//
// Other programs that take no lock (the mail client) are kept out for the while from the
// last check of the old bytes until ours are whole, by a write lease: whoever opens the
// file then waits, and so appends or rewrites it after us, on ours. The system grants a
// lease only while no one has the file open, and only to its owner; without one, what is
// appended meanwhile is kept as far as it can be seen, and an append at the very moment
// a shorter file is cut can still be lost.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/environment.h"
#include "base/path_text.h"
#include "storage/posix_file.h"
#include "storage/storage_errors.h"

namespace brisko {

namespace posix {

namespace {

using Step = FileFailure::Step;

constexpr std::string_view kCopySuffix = ".brisko-backup";
constexpr std::string_view kRecordMark = "Brisko undo 1 ";

struct Record {
    std::uint64_t oldSize = 0;
    std::uint64_t newSize = 0;
    std::uint64_t newHash = 0;
    std::string path;
};

// "Brisko undo 1 OLD NEW HASH LENGTH:PATH\n"
std::string RecordLine(const Record& record) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers,
                  "%" PRIu64 " %" PRIu64 " %016" PRIx64 " %zu:", record.oldSize, record.newSize,
                  record.newHash, record.path.size());
    return std::string(kRecordMark) + numbers + record.path + "\n";
}

// The record at the head of a copy, and where the old bytes start after it.
std::optional<Record> ParseRecord(const std::string& copy, std::size_t& bytesAt) {
    if (copy.compare(0, kRecordMark.size(), kRecordMark) != 0)
        return std::nullopt;
    Record record;
    std::size_t pathSize = 0;
    int used = 0;
    if (std::sscanf(copy.c_str() + kRecordMark.size(), "%" SCNu64 " %" SCNu64 " %" SCNx64 " %zu:%n",
                    &record.oldSize, &record.newSize, &record.newHash, &pathSize, &used) != 4 ||
        used == 0)
        return std::nullopt;
    const std::size_t pathAt = kRecordMark.size() + static_cast<std::size_t>(used);
    if (pathAt + pathSize >= copy.size() || copy[pathAt + pathSize] != '\n')
        return std::nullopt;
    record.path = copy.substr(pathAt, pathSize);
    bytesAt = pathAt + pathSize + 1;
    if (copy.size() - bytesAt != record.oldSize)
        return std::nullopt;
    return record;
}

// The user's state folder for Brisko, made when asked to; empty where there is none.
std::string StateFolder(bool make) {
    std::string state = EnvironmentValue("XDG_STATE_HOME");
    if (state.empty() || state.front() != '/') {
        const std::string home = EnvironmentValue("HOME");
        if (home.empty() || home.front() != '/')
            return {};
        if (make) {
            (void)::mkdir((home + "/.local").c_str(), 0700);
        }
        state = home + "/.local/state";
    }
    if (make) {
        (void)::mkdir(state.c_str(), 0700);
        (void)::mkdir((state + "/brisko").c_str(), 0700);
    }
    return state + "/brisko";
}

std::string CopyBeside(const std::string& path) {
    return path + std::string(kCopySuffix);
}

// In the state folder, named after the file and its identity, which a write in place keeps.
std::string CopyInState(const std::string& folder, const std::string& path, const struct stat& st) {
    return folder + "/" + std::string(FileNamePart(path, PathFlavour::Posix)) + "-" +
           std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + std::string(kCopySuffix);
}

// Puts a complete copy at `copyPath` or none: written under a temporary name that starts
// as `forFile`'s (0600: the old bytes hold the client's password text), flushed, renamed,
// the folder flushed. Gives 0 or the errno of the step that failed.
int WriteCopy(const std::string& copyPath, const std::string& forFile, std::string_view record,
              std::string_view bytes) {
    const std::string inPath = DirectoryPart(copyPath, PathFlavour::Posix);
    const std::string folder = inPath.empty() ? std::string(".") : inPath;
    const std::string name(FileNamePart(forFile, PathFlavour::Posix));
    RemoveStaleTemporaries(folder, name);
    std::string temporary = folder + "/." + name + ".brisko-XXXXXX";
    Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    HoldTemporary(fd.get());
    int error = ::fchmod(fd.get(), 0600) != 0 ? errno : 0;
    if (!error)
        error = WriteAll(fd.get(), record, 0);
    if (!error)
        error = WriteAll(fd.get(), bytes, static_cast<off_t>(record.size()));
    if (!error && ::fsync(fd.get()) != 0)
        error = errno;
    if (!error && ::rename(temporary.c_str(), copyPath.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    SyncFolder(folder);
    return 0;
}

// Keeps the old bytes beside the file when its folder lets us, else in the state folder.
// Gives the copy's path, or empty with the reason in `why`.
std::string KeepOldBytes(const std::string& path, const struct stat& st, const Record& record,
                         std::string_view bytes, int& why) {
    const std::string line = RecordLine(record);
    std::string copy = CopyBeside(path);
    why = WriteCopy(copy, path, line, bytes);
    if (!why)
        return copy;
    const std::string state = StateFolder(true);
    if (state.empty())
        return {};
    copy = CopyInState(state, path, st);
    const int inState = WriteCopy(copy, copy, line, bytes);
    if (!inState)
        return copy;
    if (why == EACCES || why == EROFS || why == EPERM)
        why = inState;  // the state folder's reason says more (a full disk, say)
    return {};
}

// Puts `basis` back into the open file from byte `first` on, at its old length, flushed.
bool PutBack(int fd, std::string_view basis, std::size_t first) {
    return WriteAll(fd, basis.substr(first), static_cast<off_t>(first)) == 0 &&
           ::ftruncate(fd, static_cast<off_t>(basis.size())) == 0 && ::fsync(fd) == 0;
}

// Writes ours where the file stands, keeping what another program appends meanwhile after
// our bytes; gives 0 or the errno of the step that failed, and in `theirs` what was
// appended.
int WriteKeepingAppends(int fd, const std::string& path, std::string_view basis,
                        std::string_view ours, std::size_t first, std::string& theirs) {
    const std::size_t oldSize = basis.size(), newSize = ours.size();
    if (newSize > oldSize) {
        // Beyond the old end first, in one append: it lands after whatever another program
        // appended since the check, never on it.
        Fd appending(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        if (appending.get() < 0)
            return errno;
        const std::string_view tail = ours.substr(oldSize);
        const ssize_t n = ::write(appending.get(), tail.data(), tail.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) != tail.size())
            return ENOSPC;
        const off_t end = ::lseek(appending.get(), 0, SEEK_CUR);
        const off_t landed = end - static_cast<off_t>(tail.size());
        if (end < 0)
            return errno;
        if (landed > static_cast<off_t>(oldSize)) {
            // Theirs came first: ours goes before it, theirs after, within the length the
            // file has now.
            std::string between;
            if (!ReadFrom(fd, static_cast<off_t>(oldSize), between))
                return errno;
            between.resize(static_cast<std::size_t>(landed) - oldSize);
            theirs = between;
            if (const int error =
                    WriteAll(fd, std::string(tail) + between, static_cast<off_t>(oldSize)))
                return error;
        }
    }
    const std::size_t within = std::min(oldSize, newSize);
    if (first < within) {
        if (const int error =
                WriteAll(fd, ours.substr(first, within - first), static_cast<off_t>(first)))
            return error;
    }
    if (::fsync(fd) != 0)
        return errno;
    if (newSize < oldSize) {
        // Shorter: the old end goes, but not what another program appended after it, which
        // moves down to follow ours. The length is set only once nothing more has come.
        off_t seen = static_cast<off_t>(oldSize);
        for (;;) {
            struct stat st {};
            if (::fstat(fd, &st) != 0)
                return errno;
            if (st.st_size > seen) {
                std::string more;
                if (!ReadFrom(fd, seen, more))
                    return errno;
                more.resize(static_cast<std::size_t>(st.st_size - seen));
                if (const int error =
                        WriteAll(fd, more, static_cast<off_t>(newSize + theirs.size())))
                    return error;
                theirs += more;
                seen = st.st_size;
                continue;
            }
            if (::ftruncate(fd, static_cast<off_t>(newSize + theirs.size())) != 0)
                return errno;
            break;
        }
        if (::fsync(fd) != 0)
            return errno;
    }
    return 0;
}

// Writes ours over `basis` while no one else has the file open: bytes before the first
// change left alone, the length set last; gives 0 or the errno of the step that failed.
int WriteAlone(int fd, std::string_view basis, std::string_view ours, std::size_t first) {
    if (first < ours.size()) {
        if (const int error = WriteAll(fd, ours.substr(first), static_cast<off_t>(first)))
            return error;
    }
    if (::fsync(fd) != 0)
        return errno;
    if (ours.size() < basis.size() &&
        (::ftruncate(fd, static_cast<off_t>(ours.size())) != 0 || ::fsync(fd) != 0))
        return errno;
    return 0;
}

// A descriptor to write the file with. Where this process has the file open for reading
// and writing already (the settings lock keeps a file with several names open), that very
// opening is shared, as long as we may still write the file: the system grants a lease
// only to the one opening of a file.
int OpenToWrite(const std::string& path) {
    struct stat file {};
    const bool mayWrite = ::stat(path.c_str(), &file) == 0 && ::access(path.c_str(), W_OK) == 0;
    std::unique_ptr<DIR, int (*)(DIR*)> fds(mayWrite ? ::opendir("/proc/self/fd") : nullptr,
                                            ::closedir);
    while (fds) {
        const dirent* entry = ::readdir(fds.get());
        if (!entry)
            break;
        const int held = std::atoi(entry->d_name);
        struct stat st {};
        if (entry->d_name[0] == '.' || held == ::dirfd(fds.get()) || ::fstat(held, &st) != 0 ||
            st.st_dev != file.st_dev || st.st_ino != file.st_ino)
            continue;
        // Not one that appends, where pwrite would ignore its offset.
        const int flags = ::fcntl(held, F_GETFL);
        if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR && (flags & O_APPEND) == 0)
            return ::fcntl(held, F_DUPFD_CLOEXEC, 0);
    }
    return OpenWaitingOutLeases(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// A write lease on the file (TakeWriteLease), given up when this goes unless given up
// before. Waited for 0.1 s at most: a program that opens the file for a moment to write
// it is soon done, even when the machine is busy; one that keeps it open never is.
class Alone {
public:
    explicit Alone(int fd) : fd_(TakeWriteLease(fd, 600, 100) ? fd : -1) {}
    ~Alone() { End(); }
    Alone(const Alone&) = delete;
    Alone& operator=(const Alone&) = delete;
    explicit operator bool() const { return fd_ >= 0; }
    void End() { GiveUpWriteLease(std::exchange(fd_, -1)); }

private:
    int fd_;
};

// Whether the open file still holds `basis`, the bytes ours were made from. Without a
// lease, what a program that keeps the file open appended since we read it is allowed:
// it goes into `appended`, to be kept after ours, as what it appends during the write is.
FileFailure CheckBasis(int fd, std::string_view basis, bool alone, std::string& appended) {
    const FileFailure changed = CheckHolds(fd, basis);
    if (!changed)
        return {};
    if (alone || changed.step != Step::Changed || !StartsWith(fd, basis) ||
        !ReadFrom(fd, static_cast<off_t>(basis.size()), appended) || appended.empty())
        return changed;
    return {};
}

// No write that could not be undone: a complete, flushed copy of `old` (what the file
// holds now), with the record of the write, whose path goes into `copy`.
FileFailure KeepCopyOfOld(int fd, const std::string& path, std::string_view old,
                          const std::string& newBytes, const std::string& appended,
                          std::string& copy) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Failed(Step::Inspect, errno);
    int why = 0;
    const Record record{old.size(), newBytes.size() + appended.size(),
                        Hash(appended, Hash(newBytes)), path};
    copy = KeepOldBytes(path, st, record, old, why);
    if (copy.empty())
        return Failed(Step::KeepCopy, why);
    return {};
}

// Writes ours over `basis`, alone or keeping what others append. Should that fail, `old`
// goes back: put back whole, the copy has served; else it stays for the next Brisko to
// undo.
FileFailure WriteOurs(int fd, const std::string& path, std::string_view basis, std::string_view old,
                      const std::string& newBytes, bool alone, const std::string& copy) {
    // Bytes before the first change are left alone: a write cut short then tears less.
    const auto first = static_cast<std::size_t>(
        std::mismatch(basis.begin(), basis.end(), newBytes.begin(), newBytes.end()).first -
        basis.begin());
    std::string theirs;
    const int error = alone ? WriteAlone(fd, basis, newBytes, first)
                            : WriteKeepingAppends(fd, path, basis, newBytes, first, theirs);
    if (!error)
        return {};
    if (PutBack(fd, old, first))
        ::unlink(copy.c_str());
    return Failed(Step::Write, error);
}

// Ours is whole: the copy goes, and the file is given up to others. Someone waited to
// open it (the system told the lease so): once they are done with it (we are given the
// lease again), what they wrote can be looked at.
void LetOthersIn(int fd, Alone& alone, const std::string& copy) {
    const bool someoneWaited = alone && !LeaseIsWhole(fd);
    alone.End();
    ::unlink(copy.c_str());
    if (someoneWaited) {
        Alone again(fd);
    }
}

// Whatever else came in meanwhile: ours must stand at the start (compared a block at a
// time, without a second copy of the file), and what follows it is another program's.
// Written alone, what follows ours came after it was whole: theirs, made on ours. A
// program that read the file before ours went in may have written back what it read.
FileFailure LookForOthers(int fd, std::string_view basis, const std::string& newBytes,
                          bool wasAlone, Overtaken* overtaken) {
    const FileFailure differs = CheckHolds(fd, newBytes);
    if (!differs || differs.step == Step::Read)
        return {};  // ours is in and flushed; nothing else came, or it cannot be looked at
    const bool oursFirst = StartsWith(fd, newBytes);
    if (wasAlone && oursFirst)
        return {};
    if (overtaken) {
        std::string after;
        if (oursFirst && ReadFrom(fd, static_cast<off_t>(newBytes.size()), after)) {
            overtaken->theirs = std::string(basis) + after;
            overtaken->now = newBytes + after;
        } else if (ReadFrom(fd, 0, overtaken->now)) {
            overtaken->theirs = overtaken->now;  // written over ours: ours is made again on theirs
        } else {
            return {};
        }
    }
    return Failed(Step::Overtaken, 0);
}

}  // namespace

FileFailure WriteInPlace(const std::string& path, std::string_view basis,
                         const std::string& newBytes, Overtaken* overtaken) {
    Fd fd(OpenToWrite(path));
    if (fd.get() < 0)
        return Failed(Step::Write, errno);
    // Where the system lets us, no one else opens the file from the check until ours is
    // whole: a program that appends or rewrites the file then does so after us, on ours,
    // and no one reads it half written. Where not, what others append meanwhile is kept
    // as far as it can be seen.
    Alone alone(fd.get());
    std::string appended;
    if (const FileFailure changed = CheckBasis(fd.get(), basis, static_cast<bool>(alone), appended))
        return changed;
    const std::string withAppended =
        appended.empty() ? std::string() : std::string(basis) + appended;
    const std::string_view old = appended.empty() ? basis : std::string_view(withAppended);
    std::string copy;
    if (const FileFailure failure = KeepCopyOfOld(fd.get(), path, old, newBytes, appended, copy))
        return failure;
    const bool wasAlone = static_cast<bool>(alone);
    if (const FileFailure failure = WriteOurs(fd.get(), path, basis, old, newBytes, wasAlone, copy))
        return failure;
    LetOthersIn(fd.get(), alone, copy);
    return LookForOthers(fd.get(), basis, newBytes, wasAlone, overtaken);
}

}  // namespace posix

namespace {

using posix::Fd;

// Removes the copies in the state folder whose file is gone or is another file now.
void RemoveCopiesOfGoneFiles() {
    const std::string folder = posix::StateFolder(false);
    if (folder.empty())
        return;
    posix::RemoveStaleTemporaries(folder, "");
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.size() <= posix::kCopySuffix.size() ||
            name.compare(name.size() - posix::kCopySuffix.size(), std::string::npos,
                         posix::kCopySuffix) != 0)
            continue;
        const std::string copyPath = folder + "/" + name;
        const FileContent copy = ReadWholeFile(copyPath);
        std::size_t at = 0;
        const auto record = copy.status == FileContent::Status::Read
                                ? posix::ParseRecord(copy.bytes, at)
                                : std::nullopt;
        if (!record)
            continue;  // not one of ours to judge
        struct stat st {};
        if (::stat(record->path.c_str(), &st) != 0
                ? errno == ENOENT
                : posix::CopyInState(folder, record->path, st) != copyPath)
            ::unlink(copyPath.c_str());
    }
}

// Looks at one copy of the file's old bytes: gives true when it undid a write.
bool Recover(const std::string& path, const std::string& copyPath) {
    const FileContent copy = ReadWholeFile(copyPath);
    if (copy.status != FileContent::Status::Read)
        return false;
    std::size_t at = 0;
    const std::optional<posix::Record> record = posix::ParseRecord(copy.bytes, at);
    if (!record)
        return false;
    const std::string_view old = std::string_view(copy.bytes).substr(at);
    Fd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            ::unlink(copyPath.c_str());  // the file is gone: nothing to undo
        return false;
    }
    // Finished: the new bytes stand at the start, and what follows them, if anything, is
    // not the old end that a shorter write had still to cut (it is another program's).
    bool finished = posix::HashOfFile(fd.get(), record->newSize) == record->newHash;
    if (finished && record->newSize < record->oldSize) {
        std::string after;
        finished = posix::ReadFrom(fd.get(), static_cast<off_t>(record->newSize), after) &&
                   (after.empty() ||
                    after.compare(0, after.size(), old.substr(record->newSize, after.size())) != 0);
    }
    if (finished || !posix::CheckHolds(fd.get(), old)) {
        ::unlink(copyPath.c_str());
        return false;
    }
    if (!posix::PutBack(fd.get(), old, 0))
        throw UnfinishedWriteError(path, posix::Failed(FileFailure::Step::Write, errno));
    ::unlink(copyPath.c_str());
    return true;
}

}  // namespace

std::optional<Message> RecoverUnfinishedWrite(const std::string& named) {
    RemoveCopiesOfGoneFiles();
    // The copies are made beside the file a link points to.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(named.c_str(), nullptr),
                                                     &std::free);
    const std::string path = real ? std::string(real.get()) : named;
    // What saves that were killed left: their temporary files.
    const std::string folder = DirectoryPart(path, PathFlavour::Posix);
    posix::RemoveStaleTemporaries(folder.empty() ? std::string(".") : folder,
                                  std::string(FileNamePart(path, PathFlavour::Posix)));
    bool undone = Recover(path, posix::CopyBeside(path));
    struct stat st {};
    const std::string state = posix::StateFolder(false);
    if (!state.empty() && ::stat(path.c_str(), &st) == 0)
        undone = Recover(path, posix::CopyInState(state, path, st)) || undone;
    if (!undone)
        return std::nullopt;
    return Message("Brisko put back ")
        .Path(named)
        .Text(" as it was before a save that was cut short");
}

}  // namespace brisko
