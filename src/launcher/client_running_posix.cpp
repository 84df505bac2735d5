#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "launcher/client_running.h"
#include "launcher/windows_image.h"
#include "launcher/wine.h"

namespace brisko {

namespace {

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

// What a file of /proc holds; empty for a process that has gone meanwhile.
std::string ReadProcFile(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// Windows paths are compared as Windows compares names: without regard to letter case.
bool SameWindowsPath(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The value of NAME in a process's environment block, if it is set there.
std::optional<std::string> EnvironmentOf(const std::string& block, std::string_view name) {
    for (std::size_t at = 0; at < block.size();) {
        const std::size_t end = block.find('\0', at);
        const std::string_view entry(block.data() + at,
                                     (end == std::string::npos ? block.size() : end) - at);
        if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
            entry[name.size()] == '=')
            return std::string(entry.substr(name.size() + 1));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return std::nullopt;
}

// A program's path with its folder resolved but not its own name: a link to a program is
// another client (the tests' stand-ins are links to one program).
std::string Canonical(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    const std::string folder = RealPath(slash == 0 ? "/" : path.substr(0, slash));
    return folder.empty() ? std::string() : (folder == "/" ? "" : folder) + path.substr(slash);
}

struct Client {
    std::string path;                    // Canonical
    WineSetting wine;                    // ours: HOME for a process's default prefix
    std::string prefix;                  // for a Windows program: the prefix it runs in
    std::optional<std::string> windows;  // and its path there
};

// What follows the last '/' of a program's path: its file name.
std::string_view LastPart(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The program a process runs, as it was started (the first word of its command line).
// Empty for a process that has gone meanwhile. One read: a longer first word is no
// program's path.
std::string ProgramOf(int procFolder, const std::string& pid) {
    const int fd = ::openat(procFolder, (pid + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4097];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return {};
    buffer[n] = '\0';
    return std::string(buffer);
}

bool Runs(int procFolder, const std::string& pid, const Client& client) {
    const std::string program = ProgramOf(procFolder, pid);
    if (program.empty())
        return false;
    const std::string proc = "/proc/" + pid;
    // Most processes are other programs: their own name tells so without resolving a
    // folder (a process scan runs before every change of the identity).
    if (program.front() == '/')
        return LastPart(program) == LastPart(client.path) && Canonical(program) == client.path;
    if (client.windows && SameWindowsPath(program, *client.windows)) {
        // The same Windows path in another prefix is another program.
        WineSetting theirs = client.wine;
        theirs.prefix =
            EnvironmentOf(ReadProcFile(proc + "/environ"), "WINEPREFIX").value_or(std::string());
        return RealPath(WinePrefix(theirs)) == client.prefix;
    }
    // Started in its folder by its name alone (wine EUDORA.EXE, ./client).
    if (program.find('\\') == std::string::npos && program.find(':') == std::string::npos) {
        if (LastPart(program) != LastPart(client.path))
            return false;
        char cwd[4096];
        const ssize_t n = ::readlink((proc + "/cwd").c_str(), cwd, sizeof cwd - 1);
        return n > 0 && Canonical(std::string(cwd, static_cast<std::size_t>(n)) + "/" + program) ==
                            client.path;
    }
    return false;
}

}  // namespace

bool ClientIsRunning(const std::string& executable) {
    Client client;
    client.path = Canonical(executable);
    if (client.path.empty())
        return false;
    if (WindowsImageMachine(client.path)) {
        client.wine = WineSetting::FromEnvironment();
        client.prefix = RealPath(ClientPrefix(client.wine, client.path));
        if (!client.prefix.empty())
            client.windows = WindowsPathIn(client.prefix, client.path);
    }
    std::unique_ptr<DIR, int (*)(DIR*)> processes(::opendir("/proc"), ::closedir);
    const std::string self = std::to_string(::getpid());
    const uid_t me = ::getuid();
    while (const dirent* entry = processes ? ::readdir(processes.get()) : nullptr) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos ||
            name == self)
            continue;
        struct stat owner {};
        if (::fstatat(::dirfd(processes.get()), name.c_str(), &owner, 0) != 0 || owner.st_uid != me)
            continue;
        if (Runs(::dirfd(processes.get()), name, client))
            return true;
    }
    return false;
}

}  // namespace brisko
