/*
 * Answers questions about paths through stat calls, directory listings and resolved links, without
 * reading a file's contents. Failures are not told apart: a probe that cannot look says no, gives
 * an empty string, or hands back the name it was given.
 */
#include "startup/file_probe.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/path_text.h"

#include "base/name_compare.h"

namespace brisko {

bool FileExists(const std::string& path) {
    // A pipe or a device is no file that can be a settings file or a program: reading one
    // would never end.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FindNameIgnoringCase(const std::string& directory, const std::string& name) {
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as existing under
    // this spelling.
    if (::lstat((directory + name).c_str(), &st) == 0)
        return name;

    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
    if (!dir)
        return name;
    std::string match;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (SameName(entry->d_name, name)) {
            match = entry->d_name;
            ++matches;
        }
    }
    // With both "A.ini" and "a.INI" there for "a.ini", picking one would be a guess, so the name
    // stays as asked.
    return matches == 1 ? match : name;
}

std::string FileIdentity(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    struct stat st {};
    if (!real)
        return {};
    const std::string file = real.get();
    const std::string folder = DirectoryPart(file, PathFlavour::Posix);
    if (::stat(folder.c_str(), &st) != 0)
        return {};
    return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "/" +
           std::string(FileNamePart(file, PathFlavour::Posix));
}

std::string OwnExecutablePath(const char* argv0) {
    if (argv0 && std::strchr(argv0, '/')) {
        if (argv0[0] == '/')
            return argv0;
        char cwd[PATH_MAX];
        // If the working directory cannot be read, the /proc link below answers instead.
        if (::getcwd(cwd, sizeof cwd))
            return std::string(cwd) + "/" + argv0;
    }
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return {};
    // readlink writes no closing zero byte, so the length has to come from its result.
    return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace brisko
