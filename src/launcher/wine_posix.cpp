#include "launcher/wine.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "base/environment.h"
#include "base/path_text.h"
#include "launcher/client_command_parts.h"

namespace brisko {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    // A folder usually has its execute bit set too, so access() alone would accept one named
    // "wine".
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string OnPath(const std::string& name, const std::string& path) {
    std::size_t start = 0;
    // The bound includes size() so that an empty last entry gets its turn: "/bin:" tries /bin,
    // then the current folder, which is what an empty entry means in PATH.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string dir = end == start ? std::string(".") : path.substr(start, end - start);
        const std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The folder and file a path names, as the file system identifies them.
struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity& other) const {
        return device == other.device && inode == other.inode;
    }
};

std::optional<Identity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

}  // namespace

WineSetting WineSetting::FromEnvironment() {
    return WineSetting{EnvironmentValue("WINE"), EnvironmentValue("PATH"),
                       EnvironmentValue("WINEPREFIX"), EnvironmentValue("HOME")};
}

// Made absolute here, against our own folder: the client is started in its mail folder,
// where a relative "tools/wine" or a PATH entry "bin" would name another program.
std::string FindWineCommand(const WineSetting& setting) {
    // The conditional makes a new string in either case; binding it to the reference keeps it
    // alive to the end of the function.
    const std::string& wine = setting.wine.empty() ? std::string("wine") : setting.wine;
    std::string found;
    if (wine.find('/') != std::string::npos)
        found = IsExecutableFile(wine) ? wine : std::string();
    else
        found = OnPath(wine, setting.path);
    // An empty result must stay empty, as callers tell "not found" by it.
    return found.empty() ? found : AbsolutePath(found);
}

bool WineLacks32BitPart(const std::string& wineCommand) {
    // Links are followed first, because the neighbours looked for below stand beside the real
    // file, not beside a link to it. realpath allocates the text, hence free.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(wineCommand.c_str(), nullptr),
                                                     &std::free);
    if (!real)
        return false;
    const std::string command = real.get();
    const std::string folder = DirectoryPart(command, PathFlavour::Posix);
    // The 64-bit loader itself: the 32-bit one would stand beside it.
    if (FileNamePart(command, PathFlavour::Posix) == "wine64")
        return !Exists(folder + "/wine");
    // Debian's script, which picks the loader from its library folder.
    std::ifstream script(command, std::ios::binary);
    char start[2] = {};
    if (!script.read(start, 2) || start[0] != '#' || start[1] != '!')
        return false;
    const std::string loaders = folder + "/../lib/wine/";
    return Exists(loaders + "wine64") && !Exists(loaders + "wine");
}

std::string WinePrefix(const WineSetting& setting) {
    return setting.prefix.empty() ? setting.home + "/.wine" : setting.prefix;
}

// The prefix the program lies in wins over WINEPREFIX, which counts only for a program outside any
// prefix.
std::string ClientPrefix(const WineSetting& setting, const std::string& program) {
    std::string own = PrefixHolding(program);
    return own.empty() ? WinePrefix(setting) : own;
}

std::optional<std::string> WindowsPathIn(const std::string& prefix, const std::string& path) {
    const std::optional<DrivePath> drive = DrivePathIn(prefix, path);
    if (!drive)
        return std::nullopt;
    // Braces give the two characters, such as "C:"; parentheses would mean a repeat count and a
    // character.
    std::string windows{drive->letter, ':'};
    windows += drive->rest;
    for (char& c : windows) c = c == '/' ? '\\' : c;
    return windows;
}

std::optional<char> UnfitForWindows(const DrivePath& path) {
    for (const char c : path.rest) {
        const auto u = static_cast<unsigned char>(c);
        // Tested unsigned, since UTF-8 bytes from 128 up may be negative as char and would pass
        // for control characters. A backslash is legal in a POSIX name but would become a
        // separator in WindowsPathIn.
        if (u < 32 || std::string_view("\\\"<>|?*:").find(c) != std::string_view::npos)
            return c;
    }
    return std::nullopt;
}

std::optional<DrivePath> DrivePathIn(const std::string& prefix, const std::string& path) {
    // The drives: each "x:" link in dosdevices that leads to a folder.
    const std::string devices = prefix + "/dosdevices";
    std::vector<std::pair<char, Identity>> drives;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(devices.c_str()), ::closedir);
        if (!dir)
            return DrivePath{'Z', path};  // no prefix yet: the first start makes "/" Z:
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            // This also passes over "." and "..", and names such as "d::", which stand for
            // devices.
            if (name.size() != 2 || name[1] != ':' || name[0] < 'a' || name[0] > 'z')
                continue;
            struct stat st {};
            if (::stat((devices + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                drives.emplace_back(name[0], Identity{st.st_dev, st.st_ino});
        }
    }
    // The longest folder of the path that is a drive, as Wine finds it: each shorter
    // prefix in turn, compared by identity, so that links on either side do not matter.
    std::size_t end = path.size();
    // With c: leading to /h/.wine/drive_c, the path /h/.wine/drive_c/Mail/a.ini is cut twice and
    // gives C and "/Mail/a.ini". A part that does not exist yet has no identity and is simply cut
    // off, so a file still to be made can be named too.
    while (true) {
        const std::string folder = end == 0 ? std::string("/") : path.substr(0, end);
        if (const std::optional<Identity> id = IdentityOf(folder)) {
            char letter = 0;
            // readdir has no fixed order, so the lowest letter decides when two drives lead to one
            // folder.
            for (const auto& [drive, identity] : drives)
                if (identity == *id && (letter == 0 || drive < letter))
                    letter = drive;
            if (letter) {
                std::string rest = path.substr(end);
                // A path that is the drive's folder itself leaves nothing; "/" makes it the root,
                // as "C:" alone would mean the drive's current folder.
                if (rest.empty() || rest.front() != '/')
                    rest.insert(rest.begin(), '/');
                return DrivePath{static_cast<char>(letter - 'a' + 'A'), rest};
            }
        }
        // The root has been tried by now, and end - 1 would wrap around at zero.
        if (end == 0)
            return std::nullopt;
        end = path.rfind('/', end - 1);
        if (end == std::string::npos)
            return std::nullopt;
    }
}

}  // namespace brisko
