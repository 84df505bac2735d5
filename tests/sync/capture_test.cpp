// Capturing, applying and showing profiles over small settings files, checked byte for
// byte: the sections the operation may change, and every other byte left alone.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "profiles/ini_errors.h"
#include "profiles/ini_file.h"
#include "support/temp_dir.h"
#include "sync/profile_sync.h"
#include "sync/recorded_view.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::RecordedView;
using test::TempDir;
using test::WriteBytes;

// The section header is part of the head, so identity lines put right after it belong to
// [Settings]. The comment line before it shows that text outside the section survives a save.
const std::string kHead = "; written by the mail client\r\n[Settings]\r\n";
// CheckMail gives the section a last line of its own, and the blank line and [Personalities] after
// it show where added keys must go: behind CheckMail=10 but before the blank line.
const std::string kTail = "CheckMail=10\r\n\r\n[Personalities]\r\nx=1\r\n";

// Builds a whole client file in which the identity lines alone vary. Each line passed in must end
// in \r\n, or it would run into CheckMail.
std::string Settings(const std::string& identityLines) {
    return kHead + identityLines + kTail;
}

// One capture from start to end: the file before, what set it off, and the exact file, list and
// selection that must follow.
struct CaptureCase {
    const char* what;
    // An empty text means that no file is made at all, not that an empty one is written.
    std::string before;
    CaptureTrigger trigger;
    std::string after;
    // Counts from 0 and must be a valid index into names, since the test uses it to look up the
    // name that should be shown.
    int selected;
    std::vector<std::string> names;
};

// Runs each row against a folder and session of its own, so that no row sees the profiles or the
// current index another one left.
TEST(Capture, MatchesStoresAppliesAndUpdates) {
    // The password here differs from the one stored in Work below, so the resulting file tells
    // which way a password was copied.
    const std::string ann =
        "RealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\nSavePasswordText=client-pw\r\n";
    // Work holds the same name, account and address as the identity above but another password.
    // The two still match, because the password takes no part in the comparison.
    const std::string three =
        "[Brisko]\r\nWork={Ann},{ann},{ann@x},{stored-pw}\r\nHome={Bo},{bo},{bo@y},{}\r\nClub={Cy},"
        "{cy},{cy@z},{}\r\n";
    // An identity that matches no profile is added as a new line at the end of [Brisko], even when
    // other sections follow. Its name starts from the number of lines plus one: three profiles
    // give Profile 4. If that name is taken, letter case ignored, the next number is tried: two
    // lines give 3, "profile 3" is there already, so the new one becomes Profile 4. With a match
    // no line is added, and the trigger decides the direction of the password: activation writes
    // the stored one into [Settings], the button writes the client's into the profile.
    const std::vector<CaptureCase> cases = {
        {"no section and no Settings",
         "[Other]\r\nx=1\r\n",
         CaptureTrigger::Activation,
         "[Other]\r\nx=1\r\n[Brisko]\r\nProfile 1={},{},{},{}\r\n",
         0,
         {"Profile 1"}},
        {"missing file's worth of nothing, on the button",
         "",
         CaptureTrigger::Button,
         "[Brisko]\r\nProfile 1={},{},{},{}\r\n",
         0,
         {"Profile 1"}},
        {"a filled Settings and no section",
         Settings(ann),
         CaptureTrigger::Activation,
         Settings(ann) + "[Brisko]\r\nProfile 1={Ann},{ann},{ann@x},{client-pw}\r\n",
         0,
         {"Profile 1"}},
        {"three profiles and an unmatched identity",
         three + Settings("RealName=Dee\r\nPOPAccount=dee\r\nReturnAddress=dee@w\r\n"),
         CaptureTrigger::Activation,
         three.substr(0, three.size()) + "Profile 4={Dee},{dee},{dee@w},{}\r\n" +
             Settings("RealName=Dee\r\nPOPAccount=dee\r\nReturnAddress=dee@w\r\n"),
         3,
         {"Work", "Home", "Club", "Profile 4"}},
        {"a match on activation: the client gets the stored password",
         three + Settings(ann),
         CaptureTrigger::Activation,
         three + Settings("RealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@"
                          "x\r\nSavePasswordText=stored-pw\r\n"),
         0,
         {"Work", "Home", "Club"}},
        {"a match on the button: the profile gets the client's password",
         three + Settings(ann),
         CaptureTrigger::Button,
         "[Brisko]\r\nWork={Ann},{ann},{ann@x},{client-pw}\r\nHome={Bo},{bo},{bo@y},{}\r\nClub={Cy}"
         ",{cy},{cy@z},{}\r\n" +
             Settings(ann),
         0,
         {"Work", "Home", "Club"}},
        {"several matches: the last wins",
         "[Brisko]\r\nA={Ann},{ann},{ann@x},{1}\r\nB={Bo},{},{},{}\r\nC={Ann},{ann},{ann@x},{3}"
         "\r\n" +
             Settings(ann),
         CaptureTrigger::Activation,
         "[Brisko]\r\nA={Ann},{ann},{ann@x},{1}\r\nB={Bo},{},{},{}\r\nC={Ann},{ann},{ann@x},{3}"
         "\r\n" +
             Settings(
                 "RealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\nSavePasswordText=3\r\n"),
         2,
         {"A", "B", "C"}},
        {"letter case counts in the match",
         "[Brisko]\r\nWork={ann},{ann},{ann@x},{}\r\n" + Settings(ann),
         CaptureTrigger::Activation,
         "[Brisko]\r\nWork={ann},{ann},{ann@x},{}\r\nProfile "
         "2={Ann},{ann},{ann@x},{client-pw}\r\n" +
             Settings(ann),
         1,
         {"Work", "Profile 2"}},
        {"fewer than three fields match absent keys and are applied as empty ones",
         "[Brisko]\r\nShort={Ann},{ann}\r\n" + Settings("RealName=Ann\r\nPOPAccount=ann\r\n"),
         CaptureTrigger::Activation,
         "[Brisko]\r\nShort={Ann},{ann}\r\n" + kHead +
             "RealName=Ann\r\nPOPAccount=ann\r\nCheckMail=10\r\nReturnAddress=\r\nSavePasswordText="
             "\r\n" +
             "\r\n[Personalities]\r\nx=1\r\n",
         0,
         {"Short"}},
        {"the next free name when Profile N is taken",
         "[Brisko]\r\nprofile 3={x},{},{},{}\r\nA={y},{},{},{}\r\n" + Settings(ann),
         CaptureTrigger::Button,
         "[Brisko]\r\nprofile 3={x},{},{},{}\r\nA={y},{},{},{}\r\nProfile "
         "4={Ann},{ann},{ann@x},{client-pw}\r\n" +
             Settings(ann),
         2,
         {"profile 3", "A", "Profile 4"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Session session;
        session.paths.clientIniPath = dir.File("EUDORA.INI");
        // Skipping the write leaves the path without a file, so this row also covers a capture
        // that has to create it.
        if (!c.before.empty())
            WriteBytes(session.paths.clientIniPath, c.before);
        RecordedView view;
        Capture(session, c.trigger, view);
        // The whole file is compared, so a changed line ending, a moved key or a touched
        // neighbouring section fails the row too.
        EXPECT_EQ(ReadBytes(session.paths.clientIniPath), c.after) << c.what;
        EXPECT_EQ(view.names, c.names) << c.what;
        EXPECT_EQ(view.selected, c.selected) << c.what;
        // The view and the session each keep the selected index, and the two must agree, or a
        // later operation would act on another profile than the one shown.
        EXPECT_EQ(session.currentProfile, c.selected) << c.what;
        EXPECT_EQ(view.shown.name, c.names[static_cast<std::size_t>(c.selected)]) << c.what;
        // Checks the session's own table beside the view: a new profile must be in both, and a
        // match must not add a line to either.
        EXPECT_EQ(session.profileTable->LineCount(), static_cast<int>(c.names.size())) << c.what;
    }
}

// The file holds no profile, so this capture stores the identity, password included, as a new one.
// What the view is given must still leave the password out.
TEST(Capture, TheShownProfileNeverIncludesThePassword) {
    TempDir dir;
    Session session;
    session.paths.clientIniPath = dir.File("EUDORA.INI");
    WriteBytes(
        session.paths.clientIniPath,
        Settings(
            "RealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=a@x\r\nSavePasswordText=secret\r\n"));
    RecordedView view;
    Capture(session, CaptureTrigger::Activation, view);
    EXPECT_EQ(view.shown.realName, "Ann");
    EXPECT_EQ(view.shown.popAccount, "ann");
    EXPECT_EQ(view.shown.returnAddress, "a@x");
    // Looks for the password inside each text and not just for equality, so a field that carried
    // the whole profile line would fail as well.
    for (const std::string* s : {&view.shown.name, &view.shown.realName, &view.shown.popAccount,
                                 &view.shown.returnAddress})
        EXPECT_EQ(s->find("secret"), std::string::npos);
}

// Both triggers must refuse, and before anything is written or added to the table.
TEST(Capture, RefusesAnIdentityAProfileCannotHold) {
    for (const CaptureTrigger trigger : {CaptureTrigger::Activation, CaptureTrigger::Button}) {
        TempDir dir;
        Session session;
        session.paths.clientIniPath = dir.File("EUDORA.INI");
        // "},{" is what separates the fields of a profile line. Stored as it is, this name would
        // give {Ann},{Evil},{ann} and read back as the name Ann with the account Evil. W differs
        // from the identity, so the capture cannot end in a match and has to try to store it.
        const std::string before = "[Brisko]\r\nW={x},{y},{z},{}\r\n" +
                                   Settings("RealName=Ann},{Evil\r\nPOPAccount=ann\r\n");
        WriteBytes(session.paths.clientIniPath, before);
        RecordedView view;
        // The matcher calls what it is given and inspects the exception, hence the lambda around
        // the call. The message must name the key and the text that cannot be stored.
        EXPECT_THAT([&] { Capture(session, trigger, view); },
                    testing::ThrowsMessage<IdentityRefusal>(testing::StrEq(
                        "The client's RealName holds \"},{\", which a profile cannot store, so it "
                        "was not captured")));
        EXPECT_EQ(ReadBytes(session.paths.clientIniPath), before);
        // The one line is W, read from the file before the refusal; the refused identity must not
        // have joined it.
        EXPECT_EQ(session.profileTable->LineCount(), 1);
        EXPECT_EQ(view.selected, -1);
    }
}

TEST(Capture, AFailedSaveEndsTheCaptureWithTheListUnselected) {
    TempDir dir;
    Session session;
    // An index that a list of one profile cannot have, so any assignment during the failed capture
    // would show in the last check.
    session.currentProfile = 7;
    session.paths.clientIniPath = dir.File("EUDORA.INI");
    const std::string before = "[Brisko]\r\nW={x},{},{},{}\r\n" + Settings("RealName=Ann\r\n");
    WriteBytes(session.paths.clientIniPath, before);
    ::chmod(session.paths.clientIniPath.c_str(), 0444);
    RecordedView view;
    // W does not match Ann, so the capture has to add a profile, and the read-only file makes that
    // save fail.
    EXPECT_THROW(Capture(session, CaptureTrigger::Activation, view), IniWriteError);
    EXPECT_EQ(ReadBytes(session.paths.clientIniPath), before);
    // The list shows what the file holds: W is there, but not the new profile, which was never
    // saved.
    EXPECT_EQ(view.names, std::vector<std::string>{"W"});
    EXPECT_EQ(view.selected, -1);
    EXPECT_EQ(session.currentProfile, 7);
}

// The loop checks the written keys for full, short and malformed profile lines; the part after it
// checks that a refused or failed call leaves the file alone.
TEST(ApplyProfile, WritesAllFourKeysOrNone) {
    struct Case {
        const char* what;
        std::string line;
        std::string identity;  // the four keys as written
    };
    // Missing fields are written as empty keys, not skipped, so that nothing of the former
    // identity stays behind. A value with a blank at its edge is put in quotes, because the blank
    // would otherwise be lost on reading.
    const std::vector<Case> cases = {
        {"four fields", "P={A},{B},{C},{D}",
         "RealName=A\r\nPOPAccount=B\r\nReturnAddress=C\r\nSavePasswordText=D\r\n"},
        {"two fields", "P={A},{B}",
         "RealName=A\r\nPOPAccount=B\r\nReturnAddress=\r\nSavePasswordText=\r\n"},
        {"no brace at all", "P=plain",
         "RealName=\r\nPOPAccount=\r\nReturnAddress=\r\nSavePasswordText=\r\n"},
        {"blank-edged field quoted so it reads back", "P={ A},{B},{C},{D}",
         "RealName=\" A\"\r\nPOPAccount=B\r\nReturnAddress=C\r\nSavePasswordText=D\r\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Session session;
        session.paths.clientIniPath = dir.File("EUDORA.INI");
        // Only RealName exists beforehand, so each row covers both ways of writing: one key
        // replaced in place and three added.
        WriteBytes(session.paths.clientIniPath, kHead + "RealName=old\r\n" + kTail);
        // The profile is put into the session's table and not into the file, which shows that the
        // fields applied come from the table.
        session.profileTable->AddLine(c.line);
        ApplyProfile(session, 0);
        // RealName where it stood; the three absent keys after the section's last line.
        const std::string realName = c.identity.substr(0, c.identity.find("\r\n") + 2);
        // The cut falls just after the first \r\n: "RealName=A\r\n" is 12 characters, so the other
        // three keys start at position 12.
        const std::string rest = c.identity.substr(realName.size());
        EXPECT_EQ(ReadBytes(session.paths.clientIniPath),
                  kHead + realName + "CheckMail=10\r\n" + rest + "\r\n[Personalities]\r\nx=1\r\n")
            << c.what;
    }

    TempDir dir;
    Session session;
    session.paths.clientIniPath = dir.File("EUDORA.INI");
    const std::string before = kHead + "RealName=old\r\n" + kTail;
    WriteBytes(session.paths.clientIniPath, before);
    session.profileTable->AddLine("P={A},{B},{C},{D}");
    // With one line in the table, 1 is the first index past the end and -1 the one before the
    // start; both must throw before the file is touched.
    EXPECT_THROW(ApplyProfile(session, 1), ListError);
    EXPECT_THROW(ApplyProfile(session, -1), ListError);
    ::chmod(session.paths.clientIniPath.c_str(), 0444);
    EXPECT_THROW(ApplyProfile(session, 0), IniWriteError);
    EXPECT_EQ(ReadBytes(session.paths.clientIniPath), before);
}

// The order matters when the index is bad: the session takes the index first and the lookup throws
// afterwards.
TEST(ShowProfile, SetsTheCurrentProfileFirst) {
    Session session;
    session.profileTable->AddLine("Work={A},{B},{C},{secret}");
    RecordedView view;
    ShowProfile(session, 0, view);
    EXPECT_EQ(view.shown.name, "Work");
    EXPECT_EQ(view.shown.returnAddress, "C");
    // Emptied so that the last check can tell a view left alone from one still showing Work.
    view.shown = {};
    EXPECT_THROW(ShowProfile(session, -1, view), ListError);
    // The current profile is the refused index and not the earlier 0, so a caller that catches the
    // error finds nothing selected.
    EXPECT_EQ(session.currentProfile, -1);
    EXPECT_EQ(view.shown.name, "");
}

// The identity as the client's section gives it, for files of every shape: the same as
// ListPairs of the whole section gives for the four keys (first line of a name wins, an
// empty value reads as absent, letter case ignored, later copies of the section unseen).
TEST(IdentityReading, GivesWhatListPairsGivesForTheFourKeys) {
    // The shapes cover a missing section, a repeated key, a second copy of the section, quoted
    // blanks, a commented-out key, and keys outside the section. In the fourth, RealName is Ann
    // from the first of its two lines, and POPAccount stays unset because it stands only in the
    // second copy.
    const std::vector<std::string> files = {
        "",
        "[Other]\r\nRealName=x\r\n",
        "[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=a@x\r\nSavePasswordText="
        "pw\r\n",
        "[settings]\r\nREALNAME=Ann\r\nrealname=Bo\r\n[Settings]\r\nPOPAccount=late\r\n",
        "[Settings]\r\nRealName=\r\nRealName=Bo\r\nPOPAccount = \" sp \" \r\n; ReturnAddress=c\r\n",
        "RealName=before any header\r\n[Settings]\r\nReturnAddress=r\r\n[Next]\r\nPOPAccount=n\r\n",
    };
    for (const std::string& file : files) {
        const IniDocument doc(file);
        // The expected values come from the general reader, not from literals, so the test holds
        // the two readers to the same rules.
        StringList expected;
        ListPairs(doc, kClientSettings, expected);
        const StringList identity = ReadIdentity(doc);
        for (std::string_view key : kIdentityKeys)
            EXPECT_EQ(identity.ValueOf(key), expected.ValueOf(key)) << key << " in " << file;
    }
}

// Reading the identity walks the client's section once, however many keys it holds: the
// window captures at every start, and a section of 20,000 keys must not freeze it.
TEST(IdentityReading, WalksTheSectionOnceWhateverItsSize) {
    // Two sizes show that the work grows in step with the section and does not multiply.
    for (const int keys : {1000, 4000}) {
        std::string file = "[Before]\r\nk=1\r\n[Settings]\r\n";
        for (int i = 0; i < keys; ++i)
            file += "Setting" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
        // The identity last, where a lookup per key would have to walk everything.
        file +=
            "SavePasswordText=pw\r\nReturnAddress=a@x\r\nPOPAccount=ann\r\nRealName=Ann\r\n[After]"
            "\r\nk=2\r\n";
        const IniDocument doc(file);
        const StringList identity = ReadIdentity(doc);
        // RealName is the section's last line, so finding it proves that the walk did not stop
        // early and meet the limit below that way.
        EXPECT_EQ(identity.ValueOf("RealName"), "Ann");
        EXPECT_EQ(identity.ValueOf("SavePasswordText"), "pw");
        // For 4000 keys the file has 4009 lines and the limit is 4010. One walk fits, while a
        // lookup for each of the four keys would visit about 16,000.
        EXPECT_LE(doc.LinesVisited(), static_cast<std::size_t>(keys) + 10) << keys << " keys";
    }
}

}  // namespace
}  // namespace brisko
