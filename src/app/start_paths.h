#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brisko {

// The file-name conventions that path resolution follows.
enum class PathFlavour {
    Windows,  // separators "\" and ":" (drive letters)
    Posix,    // separator "/"; ":" is an ordinary character
};

PathFlavour NativePathFlavour();

// The separator that joins a directory and a file name in this flavour.
char PathSeparator(PathFlavour flavour);

// The directory part of a path: everything up to its last separator, that separator
// dropped unless the directory is a root ("C:\", "\", "/") or ends in "\\" or "//".
std::string DirectoryPart(std::string_view path, PathFlavour flavour);

// The three paths Brisko works with.
struct StartPaths {
    std::string clientExePath;
    std::string clientIniPath;
    std::string mailDir;
};

// Tells whether a directory holds an entry of the given name, and under which spelling.
// Folders copied from Windows often hold "Eudora.ini" where "EUDORA.INI" is looked for;
// a case-sensitive file system is asked for the one entry that matches without regard to
// case. Gives the name as found, or the name unchanged when nothing better is known.
using NameFinder = std::string (*)(const std::string& directory, const std::string& name);

// Resolves the three paths from the program's own executable path (argument 0) and its
// arguments. A path given without any directory part stands in the current directory.
// The mail directory is given as resolved, before its closing separator is added.
StartPaths ResolveStartPaths(std::string_view ownExecutable, const std::vector<std::string>& args,
                             PathFlavour flavour, NameFinder findName);

// The mail directory with its closing separator.
std::string WithClosingSeparator(std::string dir, PathFlavour flavour);

}  // namespace brisko
