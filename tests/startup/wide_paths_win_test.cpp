// Paths on Windows are UTF-8 texts in the core and reach the file system through the wide
// functions: a folder named with letters outside the ANSI code page is found, and its
// settings file read and written where it is (not in a folder of a garbled name).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/client_command.h"
#include "profiles/ini_file.h"
#include "startup/file_probe.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

TEST(WidePaths, FoldersOfAnyNameAreFoundReadAndWritten) {
    const struct {
        const char* utf8;
        const wchar_t* wide;
    } names[] = {
        {"M\xC3\xBCll", L"M\u00FCll"},  // in the ANSI code page (Windows-1252)
        {"\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0", L"\u041F\u043E\u0447\u0442\u0430"},  // not
        {"\xE9\x82\xAE\xE4\xBB\xB6 box", L"\u90AE\u4EF6 box"},
    };
    test::TempDir dir;
    std::string root = dir.path();  // in its Windows form, as a user gives it
    std::replace(root.begin(), root.end(), '/', '\\');
    std::wstring base(MAX_PATH, L'\0');
    base.resize(MultiByteToWideChar(CP_UTF8, 0, dir.path().c_str(), -1, base.data(), MAX_PATH) - 1);
    for (const auto& name : names) {
        const std::wstring folder = base + L"\\" + name.wide;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << name.utf8;
        const std::string path = root + "\\" + name.utf8;
        EXPECT_TRUE(DirectoryExists(path)) << name.utf8;

        const std::string ini = path + "\\EUDORA.INI";
        IniFile(ini).PutValue("Settings", "RealName", "Ann");
        EXPECT_NE(GetFileAttributesW((folder + L"\\EUDORA.INI").c_str()), INVALID_FILE_ATTRIBUTES)
            << name.utf8;
        EXPECT_TRUE(FileExists(ini)) << name.utf8;
        EXPECT_EQ(IniFile(ini).GetValue("Settings", "RealName", "none"), "Ann") << name.utf8;
        EXPECT_EQ(MakeClientCommand(ini, ini, path + "\\").directory, path + "\\") << name.utf8;
    }
    EXPECT_EQ(test::FolderEntries(dir.path()).size(), std::size(names));  // nothing else made
}

}  // namespace
}  // namespace brisko
