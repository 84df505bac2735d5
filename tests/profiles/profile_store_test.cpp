// Loading and saving the profile section of a real settings file.
#include "profiles/profile_store.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "profiles/ini_errors.h"
#include "profiles/name_index.h"
#include "support/bytes.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

struct Loaded {
    std::unique_ptr<StringList> table;
    std::vector<std::string_view> names;  // of the table's text
};

Loaded Load(const std::string& path) {
    Loaded l;
    l.table = std::make_unique<StringList>();
    l.table->AddLine("stale=line");
    l.names = {"stale"};
    LoadProfiles(IniFile(path), l.table, l.names);
    return l;
}

std::vector<std::string> Lines(const StringList& table) {
    std::vector<std::string> lines;
    for (int i = 0; i < table.LineCount(); ++i) lines.emplace_back(table.LineAt(i));
    return lines;
}

StringList TableOf(const std::vector<std::string>& lines) {
    StringList t;
    for (const auto& l : lines) t.AddLine(l);
    return t;
}

const std::string kClient = "[Settings]\r\nRealName=Ann\r\n\r\n[Dialup]\r\nx=1\r\n";

TEST(ProfileStore, AFileWithoutTheSectionLoadsEmptyAndTheFirstSaveAddsIt) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, kClient);
    Loaded l = Load(path);
    EXPECT_EQ(l.table->LineCount(), 0);
    EXPECT_TRUE(l.names.empty());

    SaveProfiles(path, TableOf({"Profile 1={Ann},{},{},{}"}));
    EXPECT_EQ(ReadBytes(path), kClient + "[Brisko]\r\nProfile 1={Ann},{},{},{}\r\n");

    // An empty table takes the section away, header and all.
    SaveProfiles(path, StringList());
    EXPECT_EQ(ReadBytes(path), kClient);
    EXPECT_EQ(Load(path).table->LineCount(), 0);
}

TEST(ProfileStore, SavedTablesLoadBackLineForLine) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, "[Brisko]\r\nOld={x}\r\n\r\n" + kClient);
    StringList table = TableOf({"Work={A},{a},{a@x},{pw}", "Home={B},{b},{b@y},{}"});
    table.AddLine("Profile 3={C},{c},{c@z},{" + std::string(5000, 'p') + "}");
    SaveProfiles(path, table);
    EXPECT_EQ(ReadBytes(path),
              "[Brisko]\r\nWork={A},{a},{a@x},{pw}\r\nHome={B},{b},{b@y},{}\r\nProfile "
              "3={C},{c},{c@z},{" +
                  std::string(5000, 'p') + "}\r\n\r\n" + kClient);
    const Loaded l = Load(path);
    EXPECT_EQ(Lines(*l.table), Lines(table));
    EXPECT_EQ(l.names, (std::vector<std::string_view>{"Work", "Home", "Profile 3"}));
}

TEST(ProfileStore, LoadingLosesAndMergesNothing) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path,
               "[Brisko]\r\nWork={A}\r\nwork={B}\r\nEmpty=\r\nWORK (2)={C}\r\n=nameless\r\n"
               "[Settings]\r\nRealName=Ann\r\n"
               "[brisko]\r\nHome={D}\r\nWork={E}\r\n");
    const Loaded l = Load(path);
    // Every copy of the section, in file order; a repeated name gets a free number, one
    // that no later key holds either; an empty value holds no identity.
    EXPECT_EQ(Lines(*l.table), (std::vector<std::string>{"Work={A}", "work (3)={B}", "WORK (2)={C}",
                                                         "Home={D}", "Work (4)={E}"}));
    EXPECT_EQ(l.names,
              (std::vector<std::string_view>{"Work", "work (3)", "WORK (2)", "Home", "Work (4)"}));

    // Saving writes them all as one section where the first copy stood.
    SaveProfiles(path, *l.table);
    EXPECT_EQ(ReadBytes(path),
              "[Brisko]\r\nWork={A}\r\nwork (3)={B}\r\nWORK (2)={C}\r\nHome={D}\r\nWork (4)={E}\r\n"
              "[Settings]\r\nRealName=Ann\r\n");
}

// As a capture saves: the table loaded from the reading, one profile changed and one
// added, the section written over that reading. Where the profiles are most of the file the
// table points into its text, else it holds copies: either way only the changed line and
// the new one differ.
TEST(ProfileStore, ASaveOfALoadedTableRewritesOnlyWhatChanged) {
    const std::string section =
        "[Brisko]\r\nWork = {A},{a},{a@x},{}\nHome={B},{b},{b@y},{}\r\n"
        "Club={C},{c},{c@z},{}\r\n";
    for (const std::string& settings : {std::string("[Settings]\r\nRealName=Ann\r\n"),
                                        "[Settings]\r\n" + std::string(4000, ';') + "\r\n"}) {
        IniDocument doc(settings + section);
        std::unique_ptr<StringList> table;
        LoadProfiles(doc, table);
        ASSERT_EQ(table->LineCount(), 3);
        EXPECT_EQ(table->NameAt(0), "Work");
        table->PutLine(1, "Home={B2},{b},{b@y},{}");
        table->AddLine("New={N},{n},{n@w},{}");
        doc.ReplaceSection(kProfileSection, NamesAndValues(*table));
        EXPECT_EQ(doc.Bytes(), settings +
                                   "[Brisko]\r\nWork = {A},{a},{a@x},{}\nHome={B2},{b},{b@y},{}\r\n"
                                   "Club={C},{c},{c@z},{}\r\nNew={N},{n},{n@w},{}\r\n");
    }
}

TEST(ProfileStore, AFailedSaveLeavesFileAndTableAsTheyWere) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    const std::string before = "[Brisko]\r\nA={a}\r\n" + kClient;
    WriteBytes(path, before);
    ::chmod(path.c_str(), 0444);
    const StringList table = TableOf({"A={a}", "B={b}"});
    EXPECT_THAT([&] { SaveProfiles(path, table); },
                testing::ThrowsMessage<IniWriteError>(
                    testing::StrEq("Unable to write to " + path + ": Permission denied")));
    EXPECT_EQ(table.LineCount(), 2);
    EXPECT_EQ(ReadBytes(path), before);

    ::chmod(path.c_str(), 0644);
    EXPECT_THROW(SaveProfiles(path, TableOf({"A={a}", "[bad={b}"})), IniRefusal);
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(ProfileStore, ARepeatedNameIsSavedWithTheFirstLinesValue) {
    // As ValueOf reads it: the later line's own value does not reach the file.
    const StringList table = TableOf({"Work={a}", "Home={b}", "WORK={c}"});
    EXPECT_EQ(NamesAndValues(table),
              (std::vector<KeyView>{{"Work", "{a}"}, {"Home", "{b}"}, {"WORK", "{a}"}}));
}

TEST(ProfileStore, ALineThatWasReadAsItIsGoesBackAsItWasEvenWhereANewOneWouldBeRefused) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    // Windows reads both as keys; a write of either would not read back.
    const std::string odd = "[odd={a},{b},{c},{d}\r\n";
    const std::string zero = test::Bytes("Nul={x\0y},{},{},{}\r\n");
    WriteBytes(path, "[Brisko]\r\n" + odd + "Work={W},{w},{w@x},{}\r\n" + zero + kClient);
    Loaded l = Load(path);
    ASSERT_EQ(l.table->LineCount(), 3);
    l.table->PutLine(1, "Job={W},{w},{w@x},{}");
    SaveProfiles(path, *l.table);
    EXPECT_EQ(ReadBytes(path), "[Brisko]\r\n" + odd + "Job={W},{w},{w@x},{}\r\n" + zero + kClient);

    // What the user brings in new is still refused.
    l.table->PutLine(1, "[new={W},{w},{w@x},{}");
    EXPECT_THROW(SaveProfiles(path, *l.table), IniRefusal);
}

TEST(ProfileStore, ManyRepeatsOfANameEachGetTheNextFreeNumber) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    std::string section = "[Brisko]\r\n";
    for (int i = 0; i < 50; ++i) section += (i % 2 ? "a={" : "A={") + std::to_string(i) + "}\r\n";
    section += "A (3)={x}\r\n";  // a later key: its number is not free
    WriteBytes(path, section);
    const Loaded l = Load(path);
    ASSERT_EQ(l.names.size(), 51u);
    EXPECT_EQ(l.names[0], "A");
    EXPECT_EQ(l.names[1], "a (2)");
    EXPECT_EQ(l.names[2], "A (4)");
    EXPECT_EQ(l.names[49], "a (51)");
    EXPECT_EQ(l.names[50], "A (3)");
}

TEST(NameIndex, FindsTheFirstEqualNameAndGrowsPastItsGuess) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) names.push_back("Name \xC9" + std::to_string(i));
    const auto nameAt = [&](std::size_t i) { return std::string_view(names[i]); };
    NameIndex index(2);  // far too small a guess
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(index.Insert(names[i], i, nameAt), i);
    EXPECT_EQ(index.Insert("NAME \xE9"
                           "42",
                           500, nameAt),
              42u);
    EXPECT_EQ(index.Find("name \xe9"
                         "99",
                         nameAt),
              99);
    EXPECT_EQ(index.Find("Name 42", nameAt), -1);
}

TEST(ProfileStore, NewProfileNamesAreFree) {
    EXPECT_EQ(NewProfileName(StringList()), "Profile 1");
    EXPECT_EQ(NewProfileName(TableOf({"a=1", "b=2", "c=3"})), "Profile 4");
    EXPECT_EQ(NewProfileName(TableOf({"Profile 1=x", "PROFILE 2=y"})), "Profile 3");
    EXPECT_EQ(NewProfileName(TableOf({"profile 3=x", "Profile 4=y"})), "Profile 5");
}

}  // namespace
}  // namespace brisko
