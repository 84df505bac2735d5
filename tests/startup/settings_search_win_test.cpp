// Where a start finds the client's settings on Windows when they are not beside its
// program: the EUDORA variable (a folder, with or without its closing backslash, or a
// file), then %APPDATA%\Qualcomm\Eudora; paths given in full as they are.
#include <windows.h>

#include <gtest/gtest.h>

#include "startup/settings_search.h"
#include "startup/startup_checks.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

std::string Backslashed(std::string path) {
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
}

TEST(SettingsSearchWindows, TheEudoraVariableThenTheRoamingDataFolder) {
    test::TempDir dir;
    const std::string root = Backslashed(dir.path());
    for (const char* folder : {"\\Program Files (x86)", "\\Program Files (x86)\\Qualcomm",
                               "\\Program Files (x86)\\Qualcomm\\Eudora", "\\Roaming",
                               "\\Roaming\\Qualcomm", "\\Roaming\\Qualcomm\\Eudora",
                               "\\Mail Data"})
        ASSERT_TRUE(CreateDirectoryA((root + folder).c_str(), nullptr)) << folder;
    const std::string exe = root + "\\Program Files (x86)\\Qualcomm\\Eudora\\Eudora.exe";
    test::WriteBytes(exe, "MZ");
    test::WriteBytes(root + "\\Roaming\\Qualcomm\\Eudora\\EUDORA.INI", "");
    test::WriteBytes(root + "\\Mail Data\\EUDORA.INI", "");
    test::WriteBytes(root + "\\Mail Data\\work.ini", "");

    SettingsSearch search{};
    search.appData = root + "\\Roaming";
    const auto resolve = [&](const std::vector<std::string>& args) {
        return ResolveStartIn(StartInput{root + "\\brisko.exe", args}, root + "\\config", search);
    };
    ResolvedStart start = resolve({exe});
    EXPECT_EQ(start.paths, (StartPaths{exe, root + "\\Roaming\\Qualcomm\\Eudora\\EUDORA.INI",
                                       root + "\\Roaming\\Qualcomm\\Eudora"}));
    EXPECT_EQ(start.settingsOrigin, PathOrigin::DataFolder);

    const std::pair<std::string, std::string> named[] = {
        {root + "\\Mail Data", root + "\\Mail Data\\EUDORA.INI"},
        {root + "\\Mail Data\\", root + "\\Mail Data\\EUDORA.INI"},
        {root + "\\Mail Data\\work.ini", root + "\\Mail Data\\work.ini"},
    };
    for (const auto& [value, ini] : named) {
        search.eudoraVariable = value;
        start = resolve({exe});
        EXPECT_EQ(start.paths.clientIniPath, ini) << value;
        EXPECT_EQ(start.paths.mailDir, root + "\\Mail Data") << value;
        EXPECT_EQ(start.settingsOrigin, PathOrigin::EudoraVariable) << value;
    }
    // Given in full: as given, nothing looked up.
    start = resolve({exe, root + "\\missing.ini"});
    EXPECT_EQ(start.paths.clientIniPath, root + "\\missing.ini");
    EXPECT_EQ(start.settingsOrigin, PathOrigin::Given);

    // Found nowhere: where it was looked, in order.
    search.eudoraVariable.clear();
    search.appData = root + "\\Nowhere";
    start = resolve({exe});
    EXPECT_FALSE(start.settingsKnown);
    EXPECT_EQ(start.settingsLooked,
              (std::vector<std::string>{root + "\\Program Files (x86)\\Qualcomm\\Eudora",
                                        root + "\\Nowhere\\Qualcomm\\Eudora"}));
}

}  // namespace
}  // namespace brisko
