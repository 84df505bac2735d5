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
// Other programs that take no lock (the mail client) are never kept out: a program that
// cannot open the file at once (Wine's, which does not wait) would lose its write. Ours
// starts only once no other program has the file open for writing, and is looked at again
// once it is in and they are done: what they appended meanwhile is kept after ours, and
// what they wrote over it is the file ours is made again on. An append at the very moment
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
#include <ctime>
#include <memory>
#include <utility>

#include "base/environment.h"
#include "base/path_text.h"
#include "storage/posix_file.h"
#include "storage/undo_copy.h"
#include "storage/storage_errors.h"

namespace brisko {

namespace posix {

namespace {

using Step = FileFailure::Step;

constexpr std::string_view kCopySuffix = ".brisko-backup";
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
int WriteCopy(const std::string& copyPath, const std::string& forFile, std::string_view bytes) {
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
        error = WriteAll(fd.get(), bytes, 0);
    if (!error && ::fsync(fd.get()) != 0)
        error = errno;
    if (!error && ::rename(temporary.c_str(), copyPath.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    return SyncFolder(folder);
}

// A folder where a copy is ours alone: one of ours that no one else may write (nor, for
// the state folder, read or enter; made so when it is ours but looser).
bool OursAlone(const std::string& folder, bool tighten) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const mode_t others = tighten ? 077 : 022;
    if ((st.st_mode & others) == 0)
        return true;
    return tighten && ::chmod(folder.c_str(), st.st_mode & 0700) == 0;
}

// Keeps the copy in the user's own state folder, else beside the file when its folder is
// writable by the user alone: nowhere another user could have put one. Gives the copy's
// path, or empty with the reason in `why`.
std::string KeepOldBytes(const std::string& path, const struct stat& st, std::string_view bytes,
                         int& why) {
    const std::string state = StateFolder(true);
    if (!state.empty() && OursAlone(state, true)) {
        const std::string copy = CopyInState(state, path, st);
        why = WriteCopy(copy, copy, bytes);
        if (!why)
            return copy;
    } else {
        why = EACCES;
    }
    const std::string inPath = DirectoryPart(path, PathFlavour::Posix);
    if (!OursAlone(inPath.empty() ? std::string(".") : inPath, false))
        return {};
    const std::string copy = CopyBeside(path);
    const int beside = WriteCopy(copy, path, bytes);
    if (!beside)
        return copy;
    if (why == EACCES || why == EROFS || why == EPERM)
        why = beside;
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

}  // namespace

FileFailure WriteInPlace(const std::string& path, std::string_view basis,
                         const std::string& newBytes, Overtaken* overtaken) {
    // The file is looked at through a descriptor for reading alone: through it the system
    // tells whether another program has the file open for writing (ours would count too).
    // Written only while it is quiet, and looked at again once ours is in.
    Fd look(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (look.get() < 0)
        return Failed(errno == ENOENT ? Step::Changed : Step::Read, errno == ENOENT ? 0 : errno);
    if (!WaitUntilNoOneWritesIt(look.get(), kWriterWaitMs))
        return Failed(Step::Changed, 0);
    // What a program appended since we read it is kept after ours, as what it appends
    // during the write is, and the copy holds it.
    std::string appended;
    if (const FileFailure changed = CheckHolds(look.get(), basis)) {
        if (changed.step != Step::Changed || !StartsWith(look.get(), basis) ||
            !ReadFrom(look.get(), static_cast<off_t>(basis.size()), appended) || appended.empty())
            return changed;
    }
    const std::string withAppended =
        appended.empty() ? std::string() : std::string(basis) + appended;
    const std::string_view old = appended.empty() ? basis : std::string_view(withAppended);
    struct stat st {};
    if (::fstat(look.get(), &st) != 0)
        return Failed(Step::Inspect, errno);
    // No write that could not be undone.
    int why = 0;
    // Bytes before the first change are left alone: a write cut short then tears less.
    const auto first = static_cast<std::size_t>(
        std::mismatch(basis.begin(), basis.end(), newBytes.begin(), newBytes.end()).first -
        basis.begin());
    UndoRecord record;
    record.device = static_cast<std::uint64_t>(st.st_dev);
    record.inode = static_cast<std::uint64_t>(st.st_ino);
    record.path = path;
    record.old = std::string(old);
    record.first = first;
    record.written = (newBytes + appended).substr(first);
    const std::string copy = KeepOldBytes(path, st, UndoCopyBytes(record), why);
    if (copy.empty())
        return Failed(Step::KeepCopy, why);

    // Made the copy, the file must still be quiet and hold what it held: one that another
    // program opened meanwhile to write is left to it.
    if (!WaitUntilNoOneWritesIt(look.get(), kWriterWaitMs) || CheckHolds(look.get(), old)) {
        ::unlink(copy.c_str());
        return Failed(Step::Changed, 0);
    }
    Fd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        ::unlink(copy.c_str());
        return Failed(Step::Write, error);
    }
    std::string theirs;
    int error = WriteKeepingAppends(fd.get(), path, basis, newBytes, first, theirs);
    if (!error && ::fsync(fd.get()) != 0)
        error = errno;
    if (error) {
        // Put back whole, the copy has served; else it stays for the next Brisko to undo.
        if (PutBack(fd.get(), old, first))
            ::unlink(copy.c_str());
        return Failed(Step::Write, error);
    }
    ::unlink(copy.c_str());
    fd.Close();
    // Whoever opened it while ours went in has written on ours, or over it: what it holds
    // once they are done is seen through a new look.
    Fd again(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (again.get() < 0)
        return {};  // ours is in and flushed; what came after it cannot be looked at

    // Whatever else came in meanwhile, once its writer is done: ours must stand at the
    // start (compared a block at a time, without a second copy of the file), and what
    // follows it is another program's.
    WaitUntilNoOneWritesIt(again.get(), kWriterWaitMs);
    const FileFailure differs = CheckHolds(again.get(), newBytes);
    if (!differs || differs.step == Step::Read)
        return {};  // ours is in and flushed; nothing else came, or it cannot be looked at
    const bool oursFirst = StartsWith(again.get(), newBytes);
    if (overtaken) {
        std::string after;
        if (oursFirst && ReadFrom(again.get(), static_cast<off_t>(newBytes.size()), after)) {
            overtaken->theirs = std::string(basis) + after;
            overtaken->now = newBytes + after;
        } else if (ReadFrom(again.get(), 0, overtaken->now)) {
            overtaken->theirs = overtaken->now;  // written over ours: ours is made again on theirs
        } else {
            return {};
        }
    }
    return Failed(Step::Overtaken, 0);
}

}  // namespace posix

namespace {

using posix::Fd;

// A copy as Brisko makes it: a regular file of this user's with one name, mode 0600. Its
// bytes, read through the one opening that was looked at; nothing for any other file.
std::optional<std::string> ReadOurCopy(const std::string& copyPath) {
    Fd fd(::open(copyPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600 || st.st_nlink != 1)
        return std::nullopt;
    std::string bytes;
    if (!posix::ReadFrom(fd.get(), 0, bytes))
        return std::nullopt;
    return bytes;
}

// Removes the copies in the state folder whose file is gone or is another file now.
void RemoveCopiesOfGoneFiles() {
    const std::string folder = posix::StateFolder(false);
    if (folder.empty() || !posix::OursAlone(folder, false))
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
        const std::optional<std::string> bytes = ReadOurCopy(copyPath);
        const std::optional<UndoRecord> record =
            bytes ? ParseUndoCopy(*bytes) : std::optional<UndoRecord>();
        if (!record)
            continue;  // not one of ours to judge: the file's own start tells of it
        struct stat st {};
        if (::stat(record->path.c_str(), &st) != 0
                ? errno == ENOENT
                : posix::CopyInState(folder, record->path, st) != copyPath)
            ::unlink(copyPath.c_str());
    }
}

// Moves a copy that is not to be played back out of the way, under a dated name beside
// it, and says where; one that cannot be moved (another user's in a shared folder) is
// left where it is and never used.
Message SetAside(const std::string& copyPath, std::string_view why) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string aside = copyPath + ".set-aside-" + stamp;
    if (::rename(copyPath.c_str(), aside.c_str()) == 0)
        return Message("Brisko set aside ")
            .Path(copyPath)
            .Text(" as ")
            .Path(aside)
            .Text(": ")
            .Text(why)
            .Text(", so it was not put back");
    return Message("Brisko did not use ").Path(copyPath).Text(": ").Text(why);
}

// Looks at one copy of the file's old bytes, if there is one: what was done, for the user.
std::optional<Message> Recover(const std::string& path, const std::string& named,
                               const std::string& copyPath) {
    struct stat there {};
    if (::lstat(copyPath.c_str(), &there) != 0)
        return std::nullopt;
    const std::optional<std::string> bytes = ReadOurCopy(copyPath);
    std::optional<UndoRecord> record = bytes ? ParseUndoCopy(*bytes) : std::nullopt;
    Fd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 && errno == ENOENT && record) {
        ::unlink(copyPath.c_str());  // the file is gone: nothing to undo
        return std::nullopt;
    }
    struct stat st {};
    if (!record || fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || record->path != path ||
        record->device != static_cast<std::uint64_t>(st.st_dev) ||
        record->inode != static_cast<std::uint64_t>(st.st_ino))
        return SetAside(copyPath, "it is not a copy that Brisko made of this file");
    std::string file;
    if (!posix::ReadFrom(fd.get(), 0, file))
        throw UnfinishedWriteError(path, posix::Failed(FileFailure::Step::Read, errno));
    switch (JudgeWrite(file, *record)) {
        case WriteState::NotBegun:
        case WriteState::Finished:
            ::unlink(copyPath.c_str());
            return std::nullopt;
        case WriteState::Other:
            return SetAside(copyPath,
                            "the file was changed after the save it was made for was cut short");
        case WriteState::CutShort:
            break;
    }
    if (!posix::PutBack(fd.get(), record->old, 0))
        throw UnfinishedWriteError(path, posix::Failed(FileFailure::Step::Write, errno));
    ::unlink(copyPath.c_str());
    return Message("Brisko put back ")
        .Path(named)
        .Text(" as it was before a save that was cut short");
}

}  // namespace

bool MayHoldUnfinishedWrite(const std::string& named) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(named.c_str(), nullptr),
                                                     &std::free);
    const std::string path = real ? std::string(real.get()) : named;
    struct stat st {}, copy{};
    const std::string state = posix::StateFolder(false);
    return ::lstat(posix::CopyBeside(path).c_str(), &copy) == 0 ||
           (!state.empty() && ::stat(path.c_str(), &st) == 0 &&
            ::lstat(posix::CopyInState(state, path, st).c_str(), &copy) == 0);
}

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
    std::optional<Message> said;
    const auto tell = [&](std::optional<Message> m) {
        if (!m)
            return;
        if (said)
            said->Text("; ").Append(*m);
        else
            said = std::move(m);
    };
    struct stat st {};
    const std::string state = posix::StateFolder(false);
    if (!state.empty() && ::stat(path.c_str(), &st) == 0)
        tell(Recover(path, named, posix::CopyInState(state, path, st)));
    tell(Recover(path, named, posix::CopyBeside(path)));
    return said;
}

}  // namespace brisko
