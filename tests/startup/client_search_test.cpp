// Looking for the mail client in a made-up home: its Wine prefixes, where in them a client
// counts, and what is left alone.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "startup/client_search.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::TempDir;

// Makes every folder of a path below `root`, then the file.
void Put(const std::string& root, const std::string& file, const std::string& bytes = "MZ") {
    for (std::size_t slash = file.find('/'); slash != std::string::npos;
         slash = file.find('/', slash + 1))
        ::mkdir((root + "/" + file.substr(0, slash)).c_str(), 0755);
    test::WriteBytes(root + "/" + file, bytes);
}

TEST(ClientSearch, FindsTheClientInEveryPrefixWhereItIsInstalled) {
    TempDir dir;
    const std::string home = dir.File("home");
    // Each file, and whether the search counts it.
    const std::vector<std::pair<std::string, bool>> files = {
        {"home/.wine/system.reg", false},
        {"home/.wine/drive_c/Program Files/Qualcomm/Eudora/Eudora.exe", true},
        {"home/.wine/drive_c/Program Files/a/b/c/EUDORA.EXE", true},  // three levels down
        {"home/.wine/drive_c/Program Files/a/b/c/d/EUDORA.EXE", false},
        {"home/.wine/drive_c/Program Files/Qualcomm/Eudora/Eudora.ini", false},
        {"home/.wine/drive_c/windows/eudora.exe", false},
        {"home/.mail-prefix/system.reg", false},
        {"home/.mail-prefix/drive_c/PROGRAM FILES (X86)/Eudora/eudora.EXE", true},
        {"home/.mail-prefix/drive_c/EUDORA.EXE", true},                // the drive's top
        {"home/.mail-prefix/drive_c/Mail/Eudora/Eudora.exe", true},    // a top folder's
        {"home/.mail-prefix/drive_c/Mail/x/Eudora/Eudora.exe", true},  // two levels down
        {"home/.mail-prefix/drive_c/Mail/x/y/Eudora/Eudora.exe", false},
        {"home/.mail-prefix/drive_c/Mail/Eudora/Eudora.exe.bak", false},
        {"home/.cache/drive_c/Eudora/Eudora.exe", false},  // no system.reg: no prefix
        {"home/mail/drive_c/Eudora/Eudora.exe", false},    // not a hidden folder
        {"home/mail/system.reg", false},
        {"elsewhere/system.reg", false},
        {"elsewhere/drive_c/Eudora/EUDORA.EXE", true},  // WINEPREFIX
    };
    for (const auto& [file, found] : files) Put(dir.path(), file);
    // Links are not followed: the user folders of a prefix link to the home itself.
    Put(dir.path(), "home/.wine/drive_c/users/me/x");
    ASSERT_EQ(::symlink(home.c_str(), (home + "/.wine/drive_c/users/me/Desktop").c_str()), 0);
    ASSERT_EQ(::symlink((home + "/.wine/drive_c/Program Files").c_str(),
                        (home + "/.wine/drive_c/Program Files/loop").c_str()),
              0);
    ASSERT_EQ(::symlink("../.wine", (home + "/.same-wine").c_str()), 0);  // one prefix, twice

    std::vector<std::string> expected;
    for (const auto& [file, found] : files)
        if (found)
            expected.push_back(dir.File(file));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FindClients({home, dir.File("elsewhere")}), expected);

    EXPECT_EQ(
        UserWinePrefixes({home, dir.File("elsewhere")}),
        (std::vector<std::string>{dir.File("elsewhere"), home + "/.wine", home + "/.mail-prefix"}));
    // WINEPREFIX naming ~/.wine: still one prefix.
    EXPECT_EQ(UserWinePrefixes({home, home + "/.wine"}),
              (std::vector<std::string>{home + "/.wine", home + "/.mail-prefix"}));
}

TEST(ClientSearch, NoPrefixNoClientAndASpentBudgetEndsIt) {
    TempDir dir;
    EXPECT_EQ(FindClients({dir.File("home"), ""}), std::vector<std::string>{});
    EXPECT_EQ(FindClients({"", ""}), std::vector<std::string>{});
    Put(dir.path(), "p/system.reg");
    Put(dir.path(), "p/drive_c/Eudora/EUDORA.EXE");
    EXPECT_EQ(FindClients({"", dir.File("p"), std::chrono::milliseconds(-1)}),
              std::vector<std::string>{});
    EXPECT_EQ(FindClients({"", dir.File("p")}),
              std::vector<std::string>{dir.File("p/drive_c/Eudora/EUDORA.EXE")});
}

}  // namespace
}  // namespace brisko
