#include "startup/start_paths.h"

namespace brisko {

namespace {

constexpr std::string_view kDefaultExe = "EUDORA.EXE";
constexpr std::string_view kDefaultIni = "EUDORA.INI";

// The directory of a path given on the command line: a bare file name stands in the
// current directory. (Left empty, it would make the settings file "\EUDORA.INI" on the
// current drive's root and the mail directory empty, which silently picks another file.)
std::string ArgumentDirectory(std::string_view path, PathFlavour flavour) {
    std::string dir = DirectoryPart(path, flavour);
    return dir.empty() ? std::string(".") : dir;
}

std::string Join(const std::string& dir, std::string_view name, PathFlavour flavour) {
    std::string joined = dir;
    joined.push_back(PathSeparator(flavour));
    joined.append(name);
    return joined;
}

// A default file name, in the spelling the folder holds it under.
std::string DefaultFile(const std::string& dir, std::string_view name, PathFlavour flavour,
                        NameFinder findName) {
    std::string joined = Join(dir, name, flavour);
    std::string found = findName ? findName(joined.substr(0, dir.size() + 1), std::string(name))
                                 : std::string(name);
    return Join(dir, found, flavour);
}

}  // namespace

StartPaths ResolveStartPaths(std::string_view ownExecutable, const std::vector<std::string>& args,
                             PathFlavour flavour, NameFinder findName) {
    StartPaths paths;
    const std::size_t n = args.size();
    if (n == 0) {
        const std::string dir = DirectoryPart(ownExecutable, flavour);
        paths.clientExePath = DefaultFile(dir, kDefaultExe, flavour, findName);
        paths.clientIniPath = DefaultFile(dir, kDefaultIni, flavour, findName);
        paths.mailDir = dir;
        return paths;
    }
    paths.clientExePath = args[0];
    const std::string dir = ArgumentDirectory(args[0], flavour);
    paths.clientIniPath = n >= 2 ? args[1] : DefaultFile(dir, kDefaultIni, flavour, findName);
    paths.mailDir = n >= 3 ? args[2] : dir;
    return paths;
}

}  // namespace brisko
