/*
 * Cuts path texts at the last separator, so that the directory and name parts agree on where one
 * ends.
 */
#include "base/path_text.h"

namespace brisko {

namespace {

bool EndsDirectory(char c, PathFlavour flavour) {
    return flavour == PathFlavour::Windows ? (c == '\\' || c == ':') : c == '/';
}

// Position of the last separator, counting from 1; 0 when there is none.
std::size_t LastSeparator(std::string_view path, PathFlavour flavour) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (EndsDirectory(path[i - 1], flavour))
            return i;
    return 0;
}

}  // namespace

PathFlavour NativePathFlavour() {
#ifdef _WIN32
    return PathFlavour::Windows;
#else
    return PathFlavour::Posix;
#endif
}

char PathSeparator(PathFlavour flavour) {
    return flavour == PathFlavour::Windows ? '\\' : '/';
}

std::string DirectoryPart(std::string_view path, PathFlavour flavour) {
    std::size_t k = LastSeparator(path, flavour);
    // The separator goes only when an ordinary character precedes it: "C:\m\a.ini" has k = 5 and
    // gives "C:\m", while "C:\a.ini" has k = 3 and keeps "C:\" because of the colon.
    if (k > 1 && path[k - 1] == PathSeparator(flavour) && !EndsDirectory(path[k - 2], flavour))
        --k;
    return std::string(path.substr(0, k));
}

std::string_view FileNamePart(std::string_view path, PathFlavour flavour) {
    // The view points into the caller's text, and is the whole of it when there is no separator.
    return path.substr(LastSeparator(path, flavour));
}

std::string WithClosingSeparator(std::string dir, PathFlavour flavour) {
    const char sep = PathSeparator(flavour);
    // Only the joining separator counts here, so "C:" becomes "C:\".
    if (dir.empty() || dir.back() != sep)
        dir.push_back(sep);
    return dir;
}

}  // namespace brisko
