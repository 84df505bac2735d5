#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/path_text.h"

namespace brisko {

// What the program was started with: its own executable's path and its arguments.
struct StartInput {
    std::string ownExecutable;
    std::vector<std::string> arguments;
};

// The three paths Brisko works with.
struct StartPaths {
    std::string clientExePath;
    std::string clientIniPath;
    std::string mailDir;

    bool operator==(const StartPaths&) const = default;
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

}  // namespace brisko
