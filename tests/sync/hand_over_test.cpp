// Carrying out a --use or --run handed over to the window, without one: what the file
// holds afterwards, byte for byte, what the view shows, and what the client would see when
// it starts.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "profiles/ini_errors.h"
#include "support/temp_dir.h"
#include "sync/hand_over.h"
#include "sync/recorded_view.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::RecordedView;
using test::TempDir;
using test::WriteBytes;

// The fields of Work and Home equal the two identities below, so applying either profile gives a
// file that can be written out exactly.
const std::string kProfiles =
    "[Brisko]\r\nWork={Ann},{ann},{ann@x},{a}\r\nHome={Bo},{bo},{bo@y},{b}\r\n";

// Only the identity varies. All four of its keys are present from the start, so applying a profile
// replaces them in place, and Settings(kAnn) becomes exactly Settings(kBo).
std::string Settings(const std::string& identity) {
    return "; the client's\r\n[Settings]\r\n" + identity + "CheckMail=10\r\n\r\n" + kProfiles;
}

const std::string kAnn =
    "RealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\nSavePasswordText=a\r\n";
const std::string kBo =
    "RealName=Bo\r\nPOPAccount=bo\r\nReturnAddress=bo@y\r\nSavePasswordText=b\r\n";

// The client as the window would run it: what it is given, and the settings file as it
// finds it when it starts.
struct RecordedRun : ClientRunner {
    // What Run returns. Without a value it stands for a client still running when the wait for it
    // ended.
    std::optional<int> status;
    // Gains one entry for each run, so an empty list proves that the client was not started.
    std::vector<std::string> arguments;
    std::string fileAtStart;
    std::string path;
    bool runs = false;  // a client that runs already
    bool Runs() override { return runs; }
    // Reads the file at the moment of the call, because a check made after the hand-over could not
    // tell whether the profile was written before or after the start.
    std::optional<int> Run(const std::string& argument) override {
        arguments.push_back(argument);
        fileAtStart = ReadBytes(path);
        return status;
    }
};

// The session's table and the file disagree on purpose: the table holds only Old, the file only
// Work and Home. Whichever names turn up later tell which of the two was used.
struct HandOverFixture {
    TempDir dir;
    Session session;
    RecordedView view;
    RecordedRun client;
    explicit HandOverFixture(const std::string& file) {
        session.paths.clientIniPath = dir.File("EUDORA.INI");
        client.path = session.paths.clientIniPath;
        WriteBytes(session.paths.clientIniPath, file);
        // What the window read before: the file holds other profiles now.
        session.profileTable->AddLine("Old={x},{y},{z},{}");
    }
    // Passes the session, view and client of this fixture, so each test can inspect all three
    // after the call. Exceptions are let through to the test.
    HandOverAnswer Carry(HandOverRequest::Kind kind, const std::string& name) {
        return CarryOutHandOver(session, {kind, name, {}}, view, client);
    }
};

// HOME must find the profile as well, and the view must then show the name as the file spells it.
TEST(HandOver, UseAppliesTheProfileAsTheFileHoldsItNow) {
    for (const std::string name : {"Home", "HOME"}) {
        HandOverFixture f(Settings(kAnn));
        const HandOverAnswer answer = f.Carry(HandOverRequest::Kind::Use, name);
        EXPECT_EQ(answer.status, 0) << name;
        EXPECT_TRUE(answer.message.Pieces().empty()) << name;
        EXPECT_EQ(ReadBytes(f.session.paths.clientIniPath), Settings(kBo)) << name;
        EXPECT_EQ(f.view.names, (std::vector<std::string>{"Work", "Home"})) << name;
        EXPECT_EQ(f.view.selected, 1) << name;
        EXPECT_EQ(f.view.shown.name, "Home") << name;
        EXPECT_EQ(f.view.shown.returnAddress, "bo@y") << name;
        EXPECT_EQ(f.session.currentProfile, 1) << name;
        // The two lines are Work and Home: reading the file again replaced the table and dropped
        // Old instead of adding to it.
        EXPECT_EQ(f.session.profileTable->LineCount(), 2) << name;
        EXPECT_TRUE(f.client.arguments.empty()) << name;
    }
}

TEST(HandOver, RunAppliesThenRunsTheClientOnTheSettingsFile) {
    struct Case {
        const char* what;
        std::optional<int> clientEnds;
        int status;
    };
    // A client that ended hands its own status on, here 7. One that is still running gives 0, as a
    // start that succeeded.
    for (const Case& c : {Case{"the client's status", 7, 7},
                          Case{"a client still running when the wait ended", std::nullopt, 0}}) {
        HandOverFixture f(Settings(kAnn));
        f.client.status = c.clientEnds;
        const HandOverAnswer answer = f.Carry(HandOverRequest::Kind::Run, "Home");
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_TRUE(answer.message.Pieces().empty()) << c.what;
        // Comparing the whole list also proves that the client was started exactly once.
        EXPECT_EQ(f.client.arguments, std::vector<std::string>{f.session.paths.clientIniPath})
            << c.what;
        // The profile must be in the file before the start, or the client would read Ann's
        // identity and not Bo's.
        EXPECT_EQ(f.client.fileAtStart, Settings(kBo)) << c.what;
        EXPECT_EQ(f.view.selected, 1) << c.what;
    }
}

// Old is still in the window's table, so a lookup there would succeed. The file decides, and the
// answer is status 2.
TEST(HandOver, ANameTheFileNoLongerHoldsChangesNothing) {
    for (const auto kind : {HandOverRequest::Kind::Use, HandOverRequest::Kind::Run}) {
        HandOverFixture f(Settings(kAnn));
        const HandOverAnswer answer = f.Carry(kind, "Old");
        EXPECT_EQ(answer.status, 2);
        EXPECT_EQ(answer.message.Bytes(),
                  "no profile named \"Old\" in " + f.session.paths.clientIniPath);
        EXPECT_EQ(ReadBytes(f.session.paths.clientIniPath), Settings(kAnn));
        EXPECT_TRUE(f.view.names.empty());
        EXPECT_EQ(f.view.selected, -1);
        // The table keeps Old, so the profiles read from the file may replace it only once the
        // name has been found among them.
        EXPECT_EQ(f.session.profileTable->NameAt(0), "Old");
        EXPECT_TRUE(f.client.arguments.empty());
    }
}

// The client keeps its settings in memory while it runs: nothing is written into them then,
// and the window shows what it showed.
TEST(HandOver, WhileTheClientRunsNothingChanges) {
    for (const auto kind : {HandOverRequest::Kind::Use, HandOverRequest::Kind::Run}) {
        HandOverFixture f(Settings(kAnn));
        // The program's path is needed for the message alone; no such file is made.
        f.session.paths.clientExePath = f.dir.File("EUDORA.EXE");
        f.client.runs = true;
        const HandOverAnswer answer = f.Carry(kind, "Home");
        // Differs from the 2 given for an unknown name, so the caller can tell a request worth
        // repeating from a wrong one.
        EXPECT_EQ(answer.status, 1);
        EXPECT_EQ(answer.message.Bytes(),
                  "the mail client " + f.dir.File("EUDORA.EXE") +
                      " is running: its identity is not changed while it runs, so nothing was "
                      "changed; try again once it has ended");
        EXPECT_EQ(ReadBytes(f.session.paths.clientIniPath), Settings(kAnn));
        EXPECT_TRUE(f.view.names.empty());
        EXPECT_EQ(f.session.profileTable->NameAt(0), "Old");
        // Unlike a choice made through ApplyOrKeepProfile while the client runs, a handed-over
        // request is refused and not kept for later.
        EXPECT_FALSE(f.session.pendingProfile);
        EXPECT_TRUE(f.client.arguments.empty());
    }
}

// The failure leaves as an exception and not as an answer with a status, so whoever calls this
// must catch it.
TEST(HandOver, AFailedWriteRunsNoClient) {
    HandOverFixture f(Settings(kAnn));
    ::chmod(f.session.paths.clientIniPath.c_str(), 0444);
    EXPECT_THAT([&] { f.Carry(HandOverRequest::Kind::Run, "Home"); },
                testing::ThrowsMessage<IniWriteError>(
                    testing::StartsWith("Unable to write to " + f.session.paths.clientIniPath)));
    EXPECT_EQ(ReadBytes(f.session.paths.clientIniPath), Settings(kAnn));
    // Applying comes first and its exception skips the run; otherwise the client would start with
    // the former identity.
    EXPECT_TRUE(f.client.arguments.empty());
}

}  // namespace
}  // namespace brisko
