// Reading what the settings file holds now, as the window does while it follows the file:
// the profiles, the client's identity and the profile that matches it, with nothing
// written, whatever matches.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "sync/settings_now.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Builds the client's own section. The comment line and CheckMail belong to no profile field; they
// are there so that the byte comparison at the end would notice if the file were rewritten without
// them.
std::string Settings(const std::string& realName, const std::string& pop, const std::string& ret) {
    // The password client-pw is in none of the profiles below, yet matches are expected: the
    // password takes no part in the comparison.
    return "; the client's\r\n[Settings]\r\nRealName=" + realName + "\r\nPOPAccount=" + pop +
           "\r\nReturnAddress=" + ret + "\r\nSavePasswordText=client-pw\r\nCheckMail=10\r\n";
}

// Work and Also hold the same three identity fields and differ only in password, so an Ann
// identity fits rows 0 and 2 while Bo fits row 1 alone.
const std::string kProfiles =
    "[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw}\r\nHome={Bo},{bo},{bo@y},{}\r\nAlso={Ann},{ann},"
    "{ann@x},{other}\r\n";

// Each case runs on a fresh folder and session, then checks three things: what the call returns,
// what it leaves in the session, and that the disk is as it was.
TEST(SettingsNow, GivesTheProfilesTheIdentityAndItsMatchAndWritesNothing) {
    struct Case {
        const char* what;
        std::string file;  // empty: no file at all
        // A profile's name, not its row; it only decides between profiles that match.
        std::string selected;
        std::vector<std::string> names;
        ProfileDetails identity;
        // Row in names, counted from 0; -1 when no profile matches.
        int match;
    };
    const std::vector<std::string> three = {"Work", "Home", "Also"};
    const ProfileDetails ann = {"", "Ann", "ann", "ann@x"};
    // For Ann, rows 0 and 2 match: selecting Work gives 0, while Home is row 1, no match, so the
    // last match, 2, is taken.
    const std::vector<Case> cases = {
        {"one match",
         Settings("Bo", "bo", "bo@y") + kProfiles,
         "",
         three,
         {"", "Bo", "bo", "bo@y"},
         1},
        {"of several matches, none selected: the last", Settings("Ann", "ann", "ann@x") + kProfiles,
         "", three, ann, 2},
        {"of several matches, the one selected", Settings("Ann", "ann", "ann@x") + kProfiles,
         "Work", three, ann, 0},
        {"a selected profile that does not match gives way",
         Settings("Ann", "ann", "ann@x") + kProfiles, "Home", three, ann, 2},
        {"a selected name the file no longer holds",
         Settings("Bo", "bo", "bo@y") + kProfiles,
         "Gone",
         three,
         {"", "Bo", "bo", "bo@y"},
         1},
        {"letter case counts in the match",
         Settings("ann", "ann", "ann@x") + kProfiles,
         "Work",
         three,
         {"", "ann", "ann", "ann@x"},
         -1},
        {"an identity no profile holds",
         Settings("Eve", "eve", "eve@v") + kProfiles,
         "Work",
         three,
         {"", "Eve", "eve", "eve@v"},
         -1},
        {"no profile section", Settings("Ann", "ann", "ann@x"), "", {}, ann, -1},
        {"no file", "", "Work", {}, {}, -1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Session session;
        session.paths.clientIniPath = dir.File("EUDORA.INI");
        if (!c.file.empty())
            WriteBytes(session.paths.clientIniPath, c.file);
        // A leftover entry that no case's file holds: it must be gone after the call, even when
        // there is no file.
        session.profileTable->AddLine("Old={x},{y},{z},{}");
        // No case has a row 5, so a call that set the current profile to its match or to -1 would
        // show.
        session.currentProfile = 5;

        const SettingsNow now = ReadSettingsNow(session, c.selected);
        EXPECT_EQ(std::vector<std::string>(now.names.begin(), now.names.end()), c.names) << c.what;
        // Stays empty even when a profile matches; the matching profile is told by match alone.
        EXPECT_EQ(now.identity.name, "") << c.what;
        EXPECT_EQ(now.identity.realName, c.identity.realName) << c.what;
        EXPECT_EQ(now.identity.popAccount, c.identity.popAccount) << c.what;
        EXPECT_EQ(now.identity.returnAddress, c.identity.returnAddress) << c.what;
        EXPECT_EQ(now.match, c.match) << c.what;
        // The session's table is the file's, line for line; nothing is shown yet.
        ASSERT_EQ(session.profileTable->LineCount(), static_cast<int>(c.names.size())) << c.what;
        // The count was asserted first, so the index stays within c.names.
        for (int i = 0; i < session.profileTable->LineCount(); ++i)
            EXPECT_EQ(session.profileTable->NameAt(i), c.names[static_cast<std::size_t>(i)])
                << c.what;
        EXPECT_EQ(session.currentProfile, 5) << c.what;
        // Reading a missing file must not create it.
        if (c.file.empty())
            EXPECT_FALSE(test::Exists(session.paths.clientIniPath)) << c.what;
        else
            EXPECT_EQ(ReadBytes(session.paths.clientIniPath), c.file) << c.what;
    }
}

}  // namespace
}  // namespace brisko
