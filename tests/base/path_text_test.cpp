/*
 * Checks how a path splits into directory and file name under Windows and POSIX rules, the flavour
 * being an argument of each call.
 */
#include "base/path_text.h"

#include <gtest/gtest.h>

namespace brisko {
namespace {

TEST(DirectoryPart, WindowsPaths) {
    // A root keeps its separator, since "C:" alone means the drive's current directory; elsewhere
    // the separator before the name is dropped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\Mail\\EUDORA.EXE", "C:\\Mail"},
        {"C:\\EUDORA.EXE", "C:\\"},
        {"C:EUDORA.EXE", "C:"},
        {"\\\\server\\share\\EUDORA.EXE", "\\\\server\\share"},
        {"\\EUDORA.EXE", "\\"},
        {"EUDORA.EXE", ""},
        {"C:\\Mail\\", "C:\\Mail"},
    };
    for (const auto& [path, dir] : cases)
        EXPECT_EQ(DirectoryPart(path, PathFlavour::Windows), dir) << path;
}

TEST(DirectoryPart, PosixPaths) {
    // Two leading slashes stay two, as POSIX lets a system give "//" a meaning of its own.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/ann/mail/EUDORA.EXE", "/home/ann/mail"},
        {"/EUDORA.EXE", "/"},
        {"//EUDORA.EXE", "//"},
        {"mail/EUDORA.EXE", "mail"},
        {"C:EUDORA.EXE", ""},  // ":" is an ordinary character here
        {"EUDORA.EXE", ""},
    };
    for (const auto& [path, dir] : cases)
        EXPECT_EQ(DirectoryPart(path, PathFlavour::Posix), dir) << path;
}

TEST(FileNamePart, WhatFollowsTheDirectory) {
    EXPECT_EQ(FileNamePart("/home/ann/EUDORA.INI", PathFlavour::Posix), "EUDORA.INI");
    EXPECT_EQ(FileNamePart("EUDORA.INI", PathFlavour::Posix), "EUDORA.INI");
    EXPECT_EQ(FileNamePart("C:EUDORA.INI", PathFlavour::Windows), "EUDORA.INI");
    // A path that ends in a separator has an empty name; its directory part is "C:\Mail", as
    // tested above.
    EXPECT_EQ(FileNamePart("C:\\Mail\\", PathFlavour::Windows), "");
}

}  // namespace
}  // namespace brisko
