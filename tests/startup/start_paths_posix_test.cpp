// Start-up paths on POSIX systems: letter case told apart, pipes and devices.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "startup/file_probe.h"
#include "startup/remembered_paths.h"
#include "startup/start_paths.h"
#include "startup/startup_checks.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::TempDir;

TEST(ResolveStartPaths, DefaultNamesFoundInAnyLetterCase) {
    TempDir dir;
    test::WriteBytes(dir.File("Eudora.ini"), "");
    test::WriteBytes(dir.File("EUDORA.EXE"), "");
    const StartPaths p =
        ResolveStartPaths(dir.File("brisko"), {}, PathFlavour::Posix, &FindNameIgnoringCase);
    EXPECT_EQ(p.clientExePath, dir.File("EUDORA.EXE"));
    EXPECT_EQ(p.clientIniPath, dir.File("Eudora.ini"));

    // Two spellings: no guess, the name as given.
    test::WriteBytes(dir.File("eudora.INI"), "");
    EXPECT_EQ(ResolveStartPaths(dir.File("brisko"), {}, PathFlavour::Posix, &FindNameIgnoringCase)
                  .clientIniPath,
              dir.File("EUDORA.INI"));
}

TEST(CheckStartPaths, APipeOrADeviceIsNoFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("EUDORA.INI").c_str(), 0644), 0);
    StartPaths paths{"/dev/null", dir.File("EUDORA.INI"), dir.path()};
    std::vector<std::string> messages;
    EXPECT_FALSE(CheckStartPaths(paths, PathFlavour::Posix,
                                 [&](const Message& m) { messages.push_back(m.Bytes()); }));
    EXPECT_EQ(messages, (std::vector<std::string>{"Cannot find .EXE file :/dev/null",
                                                  "Cannot find .INI file :" + dir.File("EUDORA.INI")}));
}

TEST(RememberedPaths, KeptWholeOrNotAtAll) {
    TempDir dir;
    const std::string config = dir.File("config/brisko");  // made when first needed
    EXPECT_EQ(ReadRememberedPaths(config), std::nullopt);
    const StartPaths paths{"/m/EUDORA.EXE", "/m/a=b.INI", "/m/"};
    RememberPaths(config, paths);
    EXPECT_EQ(ReadRememberedPaths(config), paths);
    EXPECT_EQ(test::FolderEntries(config), std::vector<std::string>{"last-start"});

    // Relative paths are kept as the absolute ones they mean now.
    {
        char cwd[4096];
        ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        RememberPaths(config, StartPaths{"./m/EUDORA.EXE", "m/EUDORA.INI", "m/./"});
        ASSERT_EQ(::chdir(cwd), 0);
        EXPECT_EQ(ReadRememberedPaths(config),
                  (StartPaths{dir.File("m/EUDORA.EXE"), dir.File("m/EUDORA.INI"), dir.File("m/")}));
        RememberPaths(config, paths);
    }
    // What a line cannot hold is not kept; the paths before stay.
    RememberPaths(config, StartPaths{"/m/a\nb/EUDORA.EXE", "/m/EUDORA.INI", "/m/"});
    EXPECT_EQ(ReadRememberedPaths(config), paths);
    // A file cut short or of another kind counts as none.
    for (const char* bytes :
         {"executable=/m/EUDORA.EXE\nsettings=/m/EUDORA.INI\n", "", "\x00\x01"}) {
        test::WriteBytes(config + "/last-start", bytes);
        EXPECT_EQ(ReadRememberedPaths(config), std::nullopt) << bytes;
    }
    // Nowhere to keep them: the start goes on.
    test::WriteBytes(dir.File("file"), "");
    RememberPaths(dir.File("file/brisko"), paths);
    EXPECT_EQ(ReadRememberedPaths(dir.File("file/brisko")), std::nullopt);
}

// Where a start without paths takes them from, in order; a start with paths takes those.
TEST(ResolveStart, OwnFolderThenTheLastGoodStartThenNothingKnown) {
    TempDir dir;
    for (const char* folder : {"bin", "own", "mail", "config"})
        ::mkdir(dir.File(folder).c_str(), 0755);
    test::WriteBytes(dir.File("own/Eudora.exe"), "");
    test::WriteBytes(dir.File("mail/EUDORA.EXE"), "");
    const std::string config = dir.File("config");
    const StartPaths remembered{dir.File("mail/EUDORA.EXE"), dir.File("mail/EUDORA.INI"),
                                dir.File("mail/")};
    const StartPaths bin{dir.File("bin/EUDORA.EXE"), dir.File("bin/EUDORA.INI"), dir.File("bin")};

    auto resolve = [&](const std::string& own, const std::vector<std::string>& args) {
        return ResolveStartIn(StartInput{own, args}, config);
    };
    ResolvedStart start = resolve(dir.File("bin/brisko"), {});
    EXPECT_EQ(start.paths, bin);  // nothing remembered: the design's paths, to report
    EXPECT_FALSE(start.clientKnown);

    RememberPaths(config, remembered);
    start = resolve(dir.File("bin/brisko"), {});
    EXPECT_EQ(start.paths, remembered);
    EXPECT_TRUE(start.clientKnown);

    // Brisko kept in the client's folder: that folder, whatever was remembered.
    start = resolve(dir.File("own/brisko"), {});
    EXPECT_EQ(start.paths.clientExePath, dir.File("own/Eudora.exe"));
    EXPECT_TRUE(start.clientKnown);

    // Paths given are the paths; a folder alone is a missing executable.
    start = resolve(dir.File("bin/brisko"), {dir.File("own")});
    EXPECT_EQ(start.paths, (StartPaths{dir.File("own"), dir.path() + "/EUDORA.INI", dir.path()}));
    EXPECT_TRUE(start.clientKnown);
    StartPaths folderAlone = start.paths;
    std::vector<std::string> said;
    EXPECT_FALSE(CheckStartPaths(folderAlone, PathFlavour::Posix,
                                 [&](const Message& m) { said.push_back(m.Bytes()); }));
    EXPECT_EQ(said.front(), "Cannot find .EXE file :" + dir.File("own"));

    // The remembered client gone: nothing known again.
    ::unlink(dir.File("mail/EUDORA.EXE").c_str());
    start = resolve(dir.File("bin/brisko"), {});
    EXPECT_EQ(start.paths, bin);
    EXPECT_FALSE(start.clientKnown);
}

}  // namespace
}  // namespace brisko
