#pragma once

#include <string>
#include <string_view>

namespace brisko {

// Paths here are texts, split by the conventions of one platform; nothing is looked up on
// a disk.
enum class PathFlavour {
    Windows,  // separators "\" and ":" (drive letters)
    Posix,    // separator "/"; ":" is an ordinary character
};

PathFlavour NativePathFlavour();

// The separator that joins a directory and a file name in this flavour.
char PathSeparator(PathFlavour flavour);

// The directory part of a path: everything up to its last separator, that separator
// dropped unless the directory is a root ("C:\", "\", "/") or ends in "\\" or "//".
// Empty for a bare file name.
std::string DirectoryPart(std::string_view path, PathFlavour flavour);

// What follows the directory part's last separator.
std::string_view FileNamePart(std::string_view path, PathFlavour flavour);

// The directory with its closing separator.
std::string WithClosingSeparator(std::string dir, PathFlavour flavour);

}  // namespace brisko
