// Start-up paths on POSIX systems: letter case told apart, pipes and devices.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "startup/file_probe.h"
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

}  // namespace
}  // namespace brisko
