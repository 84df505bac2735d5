// Where a start finds the client's settings when they are not beside its program: the
// EUDORA variable, then the user folders of the Wine prefix the client runs in, in today's
// layout (AppData/Roaming) and the old one (Application Data); paths given in full as
// they are.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "startup/settings_search.h"
#include "startup/startup_checks.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::TempDir;

// Makes every folder of a path below `root`, then the file.
void Put(const std::string& root, const std::string& file) {
    for (std::size_t slash = file.find('/'); slash != std::string::npos;
         slash = file.find('/', slash + 1))
        ::mkdir((root + "/" + file.substr(0, slash)).c_str(), 0755);
    test::WriteBytes(root + "/" + file, "");
}

constexpr const char* kProgram = "p/drive_c/Program Files (x86)/Qualcomm/Eudora/Eudora.exe";
constexpr const char* kToday = "p/drive_c/users/ann/AppData/Roaming/Qualcomm/Eudora";
constexpr const char* kOld = "p/drive_c/users/ann/Application Data/Qualcomm/Eudora";

class SettingsSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Put(dir.path(), "p/system.reg");
        Put(dir.path(), kProgram);
        ::mkdir(dir.File("config").c_str(), 0755);
    }
    ResolvedStart Resolve(const std::vector<std::string>& args,
                          const std::string& own = "elsewhere/brisko") {
        return ResolveStartIn(StartInput{dir.File(own), args}, dir.File("config"), search);
    }
    std::string Exe() const { return dir.File(kProgram); }
    // The prefix's folder with links resolved (the system's temporary folder may be one).
    std::string RealFolder() const {
        char* real = ::realpath(dir.File("p").c_str(), nullptr);
        const std::string folder = real ? real : "";
        std::free(real);
        return folder;
    }

    TempDir dir;
    SettingsSearch search{};
};

TEST_F(SettingsSearchTest, TodaysAndTheOldLayoutOfAPrefix) {
    // Today's installer: the program in Program Files (x86), its settings in AppData.
    Put(dir.path(), std::string(kToday) + "/Eudora.ini");
    ResolvedStart start = Resolve({Exe()});
    EXPECT_TRUE(start.settingsKnown);
    EXPECT_EQ(start.paths, (StartPaths{Exe(), dir.File(kToday) + "/Eudora.ini", dir.File(kToday)}));
    EXPECT_EQ(start.settingsOrigin, PathOrigin::DataFolder);
    EXPECT_EQ(start.mailOrigin, PathOrigin::DataFolder);

    // An older prefix as well: both are offered, today's first.
    Put(dir.path(), std::string(kOld) + "/EUDORA.INI");
    start = Resolve({Exe()});
    ASSERT_EQ(start.settingsFound.size(), 2u);
    EXPECT_EQ(start.settingsFound[1].iniPath, dir.File(kOld) + "/EUDORA.INI");
    EXPECT_EQ(start.paths.clientIniPath, dir.File(kToday) + "/Eudora.ini");

    // The old single folder: its settings beside the program are the design's, untouched.
    Put(dir.path(), "p/drive_c/Program Files (x86)/Qualcomm/Eudora/EUDORA.INI");
    start = Resolve({Exe()});
    EXPECT_EQ(start.paths.clientIniPath,
              dir.File("p/drive_c/Program Files (x86)/Qualcomm/Eudora/EUDORA.INI"));
    EXPECT_EQ(start.settingsOrigin, PathOrigin::BesideProgram);
    EXPECT_TRUE(start.settingsFound.empty());
}

TEST_F(SettingsSearchTest, OneFolderByTwoNamesIsOfferedOnce) {
    // Prefixes where "Application Data" links to AppData/Roaming.
    Put(dir.path(), std::string(kToday) + "/EUDORA.INI");
    ASSERT_EQ(::symlink("AppData/Roaming", dir.File("p/drive_c/users/ann/Application Data").c_str()),
              0);
    const ResolvedStart start = Resolve({Exe()});
    ASSERT_EQ(start.settingsFound.size(), 1u);
    EXPECT_EQ(start.settingsFound[0].iniPath, dir.File(kToday) + "/EUDORA.INI");
}

TEST_F(SettingsSearchTest, TheEudoraVariableComesFirst) {
    Put(dir.path(), std::string(kToday) + "/EUDORA.INI");
    Put(dir.path(), "p/drive_c/Mail Data/Ann/eudora.ini");
    Put(dir.path(), "p/drive_c/Mail Data/Ann/work.ini");
    const std::string mail = dir.File("p/drive_c/Mail Data/Ann");
    // A folder, as a POSIX path or as the Windows path the client reads it as; a file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {mail, mail + "/eudora.ini"},
        {"C:\\Mail Data\\Ann\\", RealFolder() + "/drive_c/Mail Data/Ann/eudora.ini"},
        {"c:/Mail Data/Ann/work.ini", RealFolder() + "/drive_c/Mail Data/Ann/work.ini"},
    };
    ASSERT_EQ(::mkdir(dir.File("p/dosdevices").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("../drive_c", dir.File("p/dosdevices/c:").c_str()), 0);
    for (const auto& [value, ini] : cases) {
        search.eudoraVariable = value;
        const ResolvedStart start = Resolve({Exe()});
        EXPECT_EQ(start.paths.clientIniPath, ini) << value;
        EXPECT_EQ(start.paths.mailDir, ini.substr(0, ini.rfind('/'))) << value;
        EXPECT_EQ(start.settingsOrigin, PathOrigin::EudoraVariable) << value;
        EXPECT_EQ(start.settingsFound.size(), 2u) << value;  // and the data folder's
    }
    // A place without settings: the data folder after it.
    search.eudoraVariable = dir.File("p/drive_c/nothing");
    EXPECT_EQ(Resolve({Exe()}).paths.clientIniPath, dir.File(kToday) + "/EUDORA.INI");
}

TEST_F(SettingsSearchTest, NothingFoundSaysWhereItLooked) {
    search.eudoraVariable = dir.File("mail");
    const ResolvedStart start = Resolve({Exe()});
    EXPECT_FALSE(start.settingsKnown);
    const std::string folder = dir.File("p/drive_c/Program Files (x86)/Qualcomm/Eudora");
    EXPECT_EQ(start.paths, (StartPaths{Exe(), folder + "/EUDORA.INI", folder}));
    ::mkdir(dir.File("p/drive_c/users").c_str(), 0755);  // not one user folder: nothing more
    EXPECT_EQ(start.settingsLooked, (std::vector<std::string>{folder, dir.File("mail")}));

    Put(dir.path(), "p/drive_c/users/ann/AppData/Roaming/x");
    Put(dir.path(), "p/drive_c/users/Public/x");
    StartPaths paths = Resolve({Exe()}).paths;
    std::vector<std::string> said;
    EXPECT_FALSE(CheckStartPaths(paths, PathFlavour::Posix,
                                 [&](const Message& m) { said.push_back(m.Bytes()); },
                                 Resolve({Exe()}).settingsLooked));
    EXPECT_EQ(said, std::vector<std::string>{"Cannot find .INI file :" + folder +
                                             "/EUDORA.INI; also looked in " + dir.File("mail") +
                                             ", " + dir.File(kToday)});
}

// The client outside every prefix runs in WINEPREFIX, else ~/.wine: its data folder there.
TEST_F(SettingsSearchTest, AClientOutsideAPrefixUsesWinesOwn) {
    Put(dir.path(), "client/Eudora.exe");
    Put(dir.path(), "home/.wine/system.reg");
    Put(dir.path(), "home/.wine/drive_c/users/ann/AppData/Roaming/Qualcomm/Eudora/EUDORA.INI");
    search.home = dir.File("home");
    EXPECT_EQ(Resolve({dir.File("client/Eudora.exe")}).paths.mailDir,
              dir.File("home/.wine/drive_c/users/ann/AppData/Roaming/Qualcomm/Eudora"));
    search.winePrefix = dir.File("p");
    Put(dir.path(), std::string(kToday) + "/EUDORA.INI");
    EXPECT_EQ(Resolve({dir.File("client/Eudora.exe")}).paths.mailDir, dir.File(kToday));
}

// Paths given in full, and Brisko kept beside the client, follow the design's rules.
TEST_F(SettingsSearchTest, WhatTheDesignSettlesStaysAsItWas) {
    Put(dir.path(), std::string(kToday) + "/EUDORA.INI");
    search.eudoraVariable = dir.File(kToday);
    const std::string folder = dir.File("p/drive_c/Program Files (x86)/Qualcomm/Eudora");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{Exe(), folder + "/missing.ini"},
          std::vector<std::string>{Exe(), folder + "/missing.ini", dir.File("m")}}) {
        const ResolvedStart start = Resolve(args);
        EXPECT_EQ(start.paths.clientIniPath, folder + "/missing.ini");
        EXPECT_EQ(start.paths.mailDir, args.size() == 3 ? dir.File("m") : folder);
        EXPECT_EQ(start.settingsOrigin, PathOrigin::Given);
        EXPECT_TRUE(start.settingsFound.empty());
    }
    // Brisko in the program's folder: the program's, and the settings where the client
    // keeps them.
    ResolvedStart start = Resolve({}, "p/drive_c/Program Files (x86)/Qualcomm/Eudora/brisko");
    EXPECT_EQ(start.paths, (StartPaths{Exe(), dir.File(kToday) + "/EUDORA.INI", dir.File(kToday)}));
    EXPECT_EQ(start.clientOrigin, PathOrigin::BesideProgram);
    Put(dir.path(), "p/drive_c/Program Files (x86)/Qualcomm/Eudora/EUDORA.INI");
    start = Resolve({}, "p/drive_c/Program Files (x86)/Qualcomm/Eudora/brisko");
    EXPECT_EQ(start.paths, (StartPaths{Exe(), folder + "/EUDORA.INI", folder}));
}

}  // namespace
}  // namespace brisko
