// Writing a settings file where it stands, for the files that cannot be replaced (several
// hard links, a folder we may not create files in, an owner we cannot keep).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/environment.h"
#include "base/path_text.h"
#include "profiles/posix_file.h"

namespace brisko::posix {

namespace {

using Step = FileFailure::Step;

// A new file of ours only (0600: the old bytes hold the client's password text), with the
// bytes flushed to disk. Gives its path, or empty when it could not be made there.
std::string WriteNewCopy(std::string path, std::string_view bytes) {
    int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0 && errno == EEXIST) {
        // One is there already: an earlier write did not end, and that copy is the user's.
        path += "-XXXXXX";
        made = ::mkostemp(path.data(), O_CLOEXEC);
    }
    if (made < 0)
        return {};
    Fd fd(made);
    if (WriteAll(fd.get(), bytes, 0) != 0 || ::fsync(fd.get()) != 0 || !fd.Close()) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

// Where the old bytes are kept during the write: beside the file when the folder lets us,
// else in the user's state folder, under a name that says which file they belong to.
std::string KeepOldBytes(const std::string& path, std::string_view bytes) {
    std::string copy = WriteNewCopy(path + ".brisko-backup", bytes);
    if (!copy.empty())
        return copy;
    std::string state = EnvironmentValue("XDG_STATE_HOME");
    if (state.empty() || state.front() != '/') {
        const std::string home = EnvironmentValue("HOME");
        if (home.empty() || home.front() != '/')
            return {};
        state = home + "/.local/state";
    }
    const std::string folder = state + "/brisko";
    (void)::mkdir(state.c_str(), 0700);
    (void)::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return WriteNewCopy(folder + "/" + std::string(FileNamePart(path, PathFlavour::Posix)) + "-" +
                            std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) +
                            ".brisko-backup",
                        bytes);
}

}  // namespace

FileFailure WriteInPlace(const std::string& path, std::string_view basis,
                         const std::string& newBytes) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return Failed(Step::Write, errno);
    if (const FileFailure changed = CheckStillHolds(path, basis))
        return changed;
    // Bytes before the first change are left alone: a write cut short then tears less.
    const auto first = static_cast<std::size_t>(
        std::mismatch(basis.begin(), basis.end(), newBytes.begin(), newBytes.end()).first -
        basis.begin());
    const std::string backup = KeepOldBytes(path, basis);

    const std::string_view tail = std::string_view(newBytes).substr(first);
    FileFailure failure;
    if (const int error = WriteAll(fd.get(), tail, static_cast<off_t>(first)))
        failure = Failed(Step::Write, error);
    else if (::fsync(fd.get()) != 0)
        failure = Failed(Step::Flush, errno);
    else if (newBytes.size() < basis.size() &&
             (::ftruncate(fd.get(), static_cast<off_t>(newBytes.size())) != 0 ||
              ::fsync(fd.get()) != 0))
        failure = Failed(Step::Write, errno);
    else if (!fd.Close())
        failure = Failed(Step::Flush, errno);
    if (failure) {
        if (fd.get() >= 0 &&
            WriteAll(fd.get(), basis.substr(first), static_cast<off_t>(first)) == 0 &&
            ::ftruncate(fd.get(), static_cast<off_t>(basis.size())) == 0 && ::fsync(fd.get()) == 0 &&
            !backup.empty())
            ::unlink(backup.c_str());  // put back whole: the copy has served
        return failure;
    }
    if (!backup.empty())
        ::unlink(backup.c_str());
    return {};
}

}  // namespace brisko::posix
