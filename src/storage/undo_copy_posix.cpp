// The undo copies of writes in place, and the start's look at them.
//
// A copy is only ever played back over the file when everything says that it is the one a
// write of ours cut short left: it is this user's, a regular file of mode 0600 with one name,
// in a folder only this user may change, opened without following a link; its header names
// the file (its real path, device and inode as they are now) and the hashes of the bytes it
// keeps are theirs; and the file holds what such a write leaves (JudgeFileAfterWrite). A
// copy whose write never touched the file, or ended, goes. Anything else (a file someone
// put there, a copy of ours that the file has moved on from since, another program having
// changed it after the write was cut short) is never played back: it is set aside under a
// dated name and the user told where.
#include "storage/undo_copy_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "base/environment.h"
#include "base/path_text.h"
#include "storage/posix_file.h"
#include "storage/storage_errors.h"
#include "storage/undo_copy.h"

namespace brisko {

namespace posix {

namespace {

constexpr std::string_view kCopySuffix = ".brisko-backup";

std::string Folder(const std::string& path) {
    const std::string folder = DirectoryPart(path, PathFlavour::Posix);
    return folder.empty() ? std::string(".") : folder;
}

// Whether only this user may add, remove or rename the folder's entries: theirs, and no
// one else's to write (on a folder with an ACL, the group's bits are its mask, the most
// that any user or group it names may do).
bool WritableByUsAlone(const std::string& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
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
int WriteCopy(const std::string& copyPath, const std::string& forFile,
              const std::vector<std::string_view>& pieces) {
    const std::string folder = Folder(copyPath);
    // One that a killed save left goes at the next start: beside the file with its own.
    const std::string name(FileNamePart(forFile, PathFlavour::Posix));
    RemoveStaleTemporaries(folder, name);
    std::string temporary = folder + "/." + name + ".brisko-XXXXXX";
    Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    HoldTemporary(fd.get());
    int error = ::fchmod(fd.get(), 0600) != 0 ? errno : 0;
    off_t at = 0;
    for (const std::string_view piece : pieces) {
        if (!error)
            error = WriteAll(fd.get(), piece, at);
        at += static_cast<off_t>(piece.size());
    }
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

}  // namespace

// The user's state folder for Brisko, made (mode 0700) when asked to; empty where there is
// none, or where the folder is not theirs alone.
std::string StateFolder(bool make) {
    std::string state = EnvironmentValue("XDG_STATE_HOME");
    if (state.empty() || state.front() != '/') {
        const std::string home = EnvironmentValue("HOME");
        if (home.empty() || home.front() != '/')
            return {};
        if (make)
            (void)::mkdir((home + "/.local").c_str(), 0700);
        state = home + "/.local/state";
    }
    if (make) {
        (void)::mkdir(state.c_str(), 0700);
        (void)::mkdir((state + "/brisko").c_str(), 0700);
    }
    state += "/brisko";
    return WritableByUsAlone(state) ? state : std::string();
}

int KeepUndoCopy(int fd, const std::string& path, std::string_view old, std::string_view newBytes,
                 std::string& copyPath) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    const std::string real = RealPath(path);
    const std::string header = UndoCopyHeader(
        {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), real}, old,
        newBytes);
    const std::vector<std::string_view> pieces = {header, old,
                                                  newBytes.substr(FirstChange(old, newBytes))};
    int why = EACCES;  // no place that is this user's alone
    if (const std::string state = StateFolder(true); !state.empty()) {
        copyPath = CopyInState(state, real, st);
        why = WriteCopy(copyPath, copyPath, pieces);
        if (!why)
            return 0;
    }
    if (WritableByUsAlone(Folder(real))) {
        copyPath = CopyBeside(real);
        const int beside = WriteCopy(copyPath, real, pieces);
        if (!beside)
            return 0;
        if (why == EACCES || why == EPERM || why == EROFS)
            why = beside;
    }
    copyPath.clear();
    return why;
}

namespace {

// What is under a copy's name: its bytes, when it is ours to read as a copy.
struct FoundCopy {
    bool ours = false;
    std::string bytes;
};

// Opens the copy at `copyPath` without following a link and reads it, when it is ours: this
// user's regular file, 0600, with one name, in a place of ours. Nothing when there is no
// such name.
std::optional<FoundCopy> FindCopy(const std::string& copyPath, bool placeIsOurs) {
    Fd fd(::open(copyPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0)  // nothing there, or a link, or something we may not read
        return errno != ENOENT && ::lstat(copyPath.c_str(), &st) == 0 ? std::optional(FoundCopy{})
                                                                      : std::nullopt;
    FoundCopy found;
    found.ours = placeIsOurs && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
                 st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600 && st.st_nlink == 1 &&
                 ReadFrom(fd.get(), 0, found.bytes);
    return found;
}

// Opens the file to put its old bytes back, or where we may not write it, to read it.
int OpenFile(const std::string& path, bool& writable) {
    const int fd = OpenWaitingOutLeases(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    writable = fd >= 0;
    if (writable || (errno != EACCES && errno != EPERM && errno != EROFS))
        return fd;
    return OpenWaitingOutLeases(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// A name for a copy set aside: its own with the date and time, which no copy has; a
// number added where that is taken.
std::optional<std::string> SetAside(const std::string& copyPath) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (!::localtime_r(&now, &local) ||
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local) == 0)
        return std::nullopt;
    for (int number = 1; number < 100; ++number) {
        const std::string dated =
            copyPath + "." + stamp + (number > 1 ? "-" + std::to_string(number) : std::string());
        struct stat st {};
        if (::lstat(dated.c_str(), &st) == 0)
            continue;
        const int error = RenameNoReplace(copyPath, dated);
        if (error == EEXIST)
            continue;
        if (error)
            return std::nullopt;  // not ours to move (another user's, in a sticky folder)
        SyncFolder(Folder(dated));
        return dated;
    }
    return std::nullopt;
}

// Puts the old bytes back over the open file from the first byte the write changed,
// at their length, flushed.
bool PutBack(int fd, const UndoCopy& copy) {
    const auto first = static_cast<std::size_t>(copy.first);
    return WriteAll(fd, copy.oldBytes.substr(first), static_cast<off_t>(first)) == 0 &&
           ::ftruncate(fd, static_cast<off_t>(copy.oldBytes.size())) == 0 && ::fsync(fd) == 0;
}

// What the start did about the file's copies, for the user.
struct Notices {
    bool putBack = false;
    std::vector<Message> setAside;
};

void TellSetAside(const std::string& named, const std::string& copyPath, Notices& notices) {
    if (const std::optional<std::string> dated = SetAside(copyPath))
        notices.setAside.push_back(
            Message("Brisko did not put back ")
                .Path(named)
                .Text(" from ")
                .Path(copyPath)
                .Text(", which is not its own copy of the file as it is now: the copy is kept as ")
                .Path(*dated));
}

// Looks at one place where a copy of the file at `path` (its real path) may be.
void Recover(const std::string& named, const std::string& path, const std::string& copyPath,
             bool placeIsOurs, Notices& notices) {
    const std::optional<FoundCopy> found = FindCopy(copyPath, placeIsOurs);
    if (!found)
        return;
    const std::optional<UndoCopy> copy = found->ours ? ParseUndoCopy(found->bytes) : std::nullopt;
    bool writable = false;
    Fd file(OpenFile(path, writable));
    if (file.get() < 0) {
        // No file: nothing to undo, and a copy of ours is of no more use.
        if (errno == ENOENT && copy && copy->record.path == path)
            ::unlink(copyPath.c_str());
        return;
    }
    struct stat st {};
    std::string bytes;
    const bool sameFile = copy && ::fstat(file.get(), &st) == 0 && copy->record.path == path &&
                          copy->record.device == static_cast<std::uint64_t>(st.st_dev) &&
                          copy->record.inode == static_cast<std::uint64_t>(st.st_ino);
    if (!sameFile) {
        TellSetAside(named, copyPath, notices);
        return;
    }
    if (!S_ISREG(st.st_mode) || !ReadFrom(file.get(), 0, bytes))
        return;  // nothing to judge it by: it stays
    switch (JudgeFileAfterWrite(*copy, bytes)) {
        case FileAfterWrite::Old:
        case FileAfterWrite::New:
            ::unlink(copyPath.c_str());
            return;
        case FileAfterWrite::CutShort:
            if (!writable)
                throw UnfinishedWriteError(path, Failed(FileFailure::Step::Write, EACCES));
            if (!PutBack(file.get(), *copy))
                throw UnfinishedWriteError(path, Failed(FileFailure::Step::Write, errno));
            ::unlink(copyPath.c_str());
            notices.putBack = true;
            return;
        case FileAfterWrite::Other:
            TellSetAside(named, copyPath, notices);
            return;
    }
}

// Removes the copies of ours in the state folder (`folder`) whose file is gone or is
// another file now, and what killed saves of copies left there, in one walk of it.
void RemoveCopiesOfGoneFiles(const std::string& folder) {
    if (folder.empty())
        return;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (IsTemporaryOf(name, "")) {
            RemoveIfStale(dir.get(), entry->d_name, me);
            continue;
        }
        if (name.size() <= kCopySuffix.size() ||
            name.substr(name.size() - kCopySuffix.size()) != kCopySuffix)
            continue;
        const std::string copyPath = folder + "/" + std::string(name);
        const std::optional<FoundCopy> found = FindCopy(copyPath, true);
        const std::optional<UndoCopy> copy =
            found && found->ours ? ParseUndoCopy(found->bytes) : std::nullopt;
        if (!copy)
            continue;  // not one of ours to judge
        // Named for the file and identity its header gives, or it is the file's own start
        // that judges it.
        const UndoRecord& record = copy->record;
        if (std::string(FileNamePart(record.path, PathFlavour::Posix)) + "-" +
                std::to_string(record.device) + "-" + std::to_string(record.inode) +
                std::string(kCopySuffix) !=
            name)
            continue;
        struct stat st {};
        if (::stat(record.path.c_str(), &st) != 0
                ? errno == ENOENT
                : CopyInState(folder, record.path, st) != copyPath)
            ::unlink(copyPath.c_str());
    }
}

}  // namespace

}  // namespace posix

bool MayHoldUnfinishedWrite(const std::string& named) {
    const std::string path = posix::RealPath(named);
    struct stat st {
    }, copy{};
    const std::string state = posix::StateFolder(false);
    if (::lstat(posix::CopyBeside(path).c_str(), &copy) == 0 ||
        (!state.empty() && ::stat(path.c_str(), &st) == 0 &&
         ::lstat(posix::CopyInState(state, path, st).c_str(), &copy) == 0))
        return true;
    // A temporary file that a killed save left beside it, to be cleared away.
    const std::string prefix =
        "." + std::string(FileNamePart(path, PathFlavour::Posix)) + ".brisko-";
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(posix::Folder(path).c_str()), ::closedir);
    while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr)
        if (std::string_view(entry->d_name).substr(0, prefix.size()) == prefix)
            return true;
    // Or one of a copy's, in the state folder.
    std::unique_ptr<DIR, int (*)(DIR*)> copies(state.empty() ? nullptr : ::opendir(state.c_str()),
                                               ::closedir);
    while (const dirent* entry = copies ? ::readdir(copies.get()) : nullptr)
        if (entry->d_name[0] == '.' &&
            std::string_view(entry->d_name).find(".brisko-") != std::string_view::npos)
            return true;
    return false;
}

std::optional<Message> RecoverUnfinishedWrite(const std::string& named, const std::string& real) {
    const std::string state = posix::StateFolder(false);
    posix::RemoveCopiesOfGoneFiles(state);
    // The copies are made for the file a link points to.
    const std::string path = real.empty() ? posix::RealPath(named) : real;
    // What saves that were killed left: their temporary files.
    const std::string folder = posix::Folder(path);
    posix::RemoveStaleTemporaries(folder, std::string(FileNamePart(path, PathFlavour::Posix)));
    posix::Notices notices;
    struct stat st {};
    if (!state.empty() && ::stat(path.c_str(), &st) == 0)
        posix::Recover(named, path, posix::CopyInState(state, path, st), true, notices);
    posix::Recover(named, path, posix::CopyBeside(path), posix::WritableByUsAlone(folder), notices);
    std::optional<Message> told;
    if (notices.putBack)
        told = Message("Brisko put back ")
                   .Path(named)
                   .Text(" as it was before a save that was cut short");
    for (const Message& setAside : notices.setAside) {
        if (told)
            told->Text(". ").Append(setAside);
        else
            told = setAside;
    }
    return told;
}

}  // namespace brisko
