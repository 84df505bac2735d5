// A profile chosen while the mail client runs: kept, not written, and written once the
// client has ended, as the settings file then holds it.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "profiles/ini_errors.h"
#include "profiles/profile_store.h"
#include "support/temp_dir.h"
#include "sync/client_run.h"
#include "sync/profile_edit.h"
#include "sync/profile_sync.h"
#include "sync/recorded_view.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::RecordedView;
using test::TempDir;
using test::WriteBytes;

const std::string kAnn =
    "RealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\nSavePasswordText=a\r\n";
const std::string kBo =
    "RealName=Bo\r\nPOPAccount=bo\r\nReturnAddress=bo@y\r\nSavePasswordText=b\r\n";
const std::string kCy =
    "RealName=Cy\r\nPOPAccount=cy\r\nReturnAddress=cy@z\r\nSavePasswordText=\r\n";
const std::string kProfiles =
    "[Brisko]\r\nWork={Ann},{ann},{ann@x},{a}\r\nHome={Bo},{bo},{bo@y},{b}\r\nClub={Cy},{cy},"
    "{cy@z},{}\r\n";

std::string Settings(const std::string& identity, const std::string& profiles = kProfiles) {
    return "[Settings]\r\n" + identity + "CheckMail=10\r\n\r\n" + profiles;
}

struct Fixture {
    TempDir dir;
    Session session;
    RecordedView view;
    explicit Fixture(const std::string& file) {
        session.paths.clientIniPath = dir.File("EUDORA.INI");
        WriteBytes(Ini(), file);
        LoadProfiles(IniDocument(file), session.profileTable);
    }
    std::string Ini() const { return session.paths.clientIniPath; }
};

TEST(ClientRun, AChoiceWhileTheClientRunsIsKeptAndTheLaterOneWins) {
    Fixture f(Settings(kAnn));
    EXPECT_TRUE(ApplyOrKeepProfile(f.session, 1, true));
    EXPECT_TRUE(ApplyOrKeepProfile(f.session, 2, true));
    EXPECT_EQ(ReadBytes(f.Ini()), Settings(kAnn));
    EXPECT_EQ(f.session.pendingProfile, "Club");

    // The client has ended, writing its settings back as it had them.
    EXPECT_EQ(ApplyPendingProfile(f.session, f.view), 2);
    EXPECT_EQ(ReadBytes(f.Ini()), Settings(kCy));
    EXPECT_FALSE(f.session.pendingProfile);
    EXPECT_EQ(f.view.names, (std::vector<std::string>{"Work", "Home", "Club"}));
    EXPECT_EQ(f.view.selected, 2);
    EXPECT_EQ(f.view.shown.name, "Club");
    EXPECT_EQ(f.session.currentProfile, 2);
    // Nothing waits any more.
    EXPECT_EQ(ApplyPendingProfile(f.session, f.view), -1);
    EXPECT_EQ(ReadBytes(f.Ini()), Settings(kCy));
}

TEST(ClientRun, AChoiceWithNoClientRunningIsWrittenAndForgetsTheOneKept) {
    Fixture f(Settings(kAnn));
    ApplyOrKeepProfile(f.session, 2, true);
    EXPECT_FALSE(ApplyOrKeepProfile(f.session, 1, false));
    EXPECT_EQ(ReadBytes(f.Ini()), Settings(kBo));
    EXPECT_FALSE(f.session.pendingProfile);
}

// What happened to the profile while it waited: the file decides.
TEST(ClientRun, TheProfileKeptIsWrittenAsTheFileHoldsItAtTheEnd) {
    {
        // Renamed in the window: the same profile under its new name.
        Fixture f(Settings(kAnn));
        ApplyOrKeepProfile(f.session, 1, true);
        RenameProfile(f.session, 1, "Family");
        EXPECT_EQ(f.session.pendingProfile, "Family");
        EXPECT_EQ(ApplyPendingProfile(f.session, f.view), 1);
        EXPECT_EQ(ReadBytes(f.Ini()),
                  Settings(kBo,
                           "[Brisko]\r\nWork={Ann},{ann},{ann@x},{a}\r\nFamily={Bo},{bo},"
                           "{bo@y},{b}\r\nClub={Cy},{cy},{cy@z},{}\r\n"));
    }
    {
        // Deleted in the window: nothing waits.
        Fixture f(Settings(kAnn));
        ApplyOrKeepProfile(f.session, 1, true);
        DeleteProfile(f.session, 1);
        EXPECT_FALSE(f.session.pendingProfile);
    }
    {
        // Changed by another program, another profile before it: its value as it is now.
        Fixture f(Settings(kAnn));
        ApplyOrKeepProfile(f.session, 1, true);
        WriteBytes(f.Ini(), Settings(kAnn,
                                     "[Brisko]\r\nNew={N},{n},{n@n},{}\r\nhome={Bo},{bo2},"
                                     "{bo@y},{b2}\r\n"));
        EXPECT_EQ(ApplyPendingProfile(f.session, f.view), 1);
        EXPECT_NE(ReadBytes(f.Ini()).find("[Settings]\r\nRealName=Bo\r\nPOPAccount=bo2\r\n"),
                  std::string::npos);
        EXPECT_EQ(f.view.names, (std::vector<std::string>{"New", "home"}));
        EXPECT_EQ(f.view.selected, 1);
    }
    {
        // Gone from the file: nothing written, and nothing waits.
        Fixture f(Settings(kAnn));
        ApplyOrKeepProfile(f.session, 1, true);
        WriteBytes(f.Ini(), Settings(kAnn, "[Brisko]\r\nWork={Ann},{ann},{ann@x},{a}\r\n"));
        EXPECT_EQ(ApplyPendingProfile(f.session, f.view), -1);
        EXPECT_EQ(ReadBytes(f.Ini()),
                  Settings(kAnn, "[Brisko]\r\nWork={Ann},{ann},{ann@x},{a}\r\n"));
        EXPECT_FALSE(f.session.pendingProfile);
        EXPECT_TRUE(f.view.names.empty());
        EXPECT_EQ(f.session.profileTable->LineCount(), 3);  // the session as it was
    }
}

// A write that fails is said once: the profile waits no longer.
TEST(ClientRun, AFailedWriteAtTheEndIsRaisedOnce) {
    Fixture f(Settings(kAnn));
    ApplyOrKeepProfile(f.session, 1, true);
    ::chmod(f.Ini().c_str(), 0444);
    EXPECT_THAT([&] { ApplyPendingProfile(f.session, f.view); },
                testing::ThrowsMessage<IniWriteError>(
                    testing::StartsWith("Unable to write to " + f.Ini())));
    EXPECT_FALSE(f.session.pendingProfile);
    EXPECT_EQ(ReadBytes(f.Ini()), Settings(kAnn));
}

// The window's first activation finds the client running: the match's stored password
// text waits for the client's end; a match the client's settings hold already changes
// nothing, and the processes are not even looked at.
TEST(ClientRun, TheFirstCaptureWhileTheClientRunsWritesNothing) {
    const std::string annOtherPassword =
        "RealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\nSavePasswordText=typed\r\n";
    {
        Fixture f(Settings(annOtherPassword));
        int asked = 0;
        const CaptureOutcome outcome = Capture(f.session, CaptureTrigger::Activation, f.view, {},
                                               [&] { return ++asked, true; });
        EXPECT_EQ(outcome.index, 0);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(ReadBytes(f.Ini()), Settings(annOtherPassword));
        EXPECT_EQ(f.session.pendingProfile, "Work");
        EXPECT_EQ(f.view.selected, 0);
    }
    {
        Fixture f(Settings(kAnn));
        int asked = 0;
        Capture(f.session, CaptureTrigger::Activation, f.view, {}, [&] { return ++asked, true; });
        EXPECT_EQ(asked, 0);
        EXPECT_FALSE(f.session.pendingProfile);
        EXPECT_EQ(ReadBytes(f.Ini()), Settings(kAnn));
    }
    {
        Fixture f(Settings(annOtherPassword));
        Capture(f.session, CaptureTrigger::Activation, f.view, {}, [] { return false; });
        EXPECT_FALSE(f.session.pendingProfile);
        EXPECT_EQ(ReadBytes(f.Ini()), Settings(kAnn));
    }
}

}  // namespace
}  // namespace brisko
