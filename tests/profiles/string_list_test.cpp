/*
 * Checks a list of "name=value" lines: lookup by name, edits by name and by index, and the refusal
 * of bad indexes. It also pins down the letter-case rule for names by itself, because the last
 * test uses that rule in a plain scan to judge the list's own lookups.
 */
#include "profiles/string_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "base/brisko_error.h"
#include "base/name_compare.h"

namespace brisko {
namespace {

StringList ListOf(std::initializer_list<const char*> lines) {
    StringList list;
    for (const char* line : lines) list.AddLine(line);
    return list;
}

TEST(StringList, LooksUpTheFirstLineOfANameIgnoringCase) {
    EXPECT_EQ(StringList().ValueOf("anything"), "");

    const StringList list = ListOf({"Profile 1=x", "profile 1=y"});
    EXPECT_EQ(list.ValueOf("Profile 1"), "x");
    EXPECT_EQ(list.ValueOf("PROFILE 1"), "x");
    EXPECT_EQ(list.ValueOf(list.NameAt(1)), "x");

    // The first "=" splits a line, so "a=b=c" is name "a" with value "b=c". A line without one
    // reports an empty name but does not answer a lookup of "", which finds "=X" behind it.
    const StringList odd = ListOf({"no equals sign", "=X", "a=b=c"});
    EXPECT_EQ(odd.NameAt(0), "");
    EXPECT_EQ(odd.NameAt(1), "");
    EXPECT_EQ(odd.ValueOf(""), "X");
    EXPECT_EQ(odd.ValueOf("a"), "b=c");
}

TEST(StringList, SetValueOfReplacesAppendsAndRemoves) {
    StringList list = ListOf({"Profile 1=x"});
    // The whole line is replaced, so the name takes the caller's letter case too.
    list.SetValueOf("PROFILE 1", "z");
    EXPECT_EQ(list.LineCount(), 1);
    EXPECT_EQ(list.LineAt(0), "PROFILE 1=z");

    list.SetValueOf("Other", "w");
    EXPECT_EQ(list.LineAt(1), "Other=w");

    StringList twice = ListOf({"a=1", "b=2", "A=3"});
    // An empty value removes the first match only; "A=3" stays and is what "a" finds from then on.
    twice.SetValueOf("a", "");
    ASSERT_EQ(twice.LineCount(), 2);
    EXPECT_EQ(twice.LineAt(0), "b=2");
    EXPECT_EQ(twice.LineAt(1), "A=3");
    // Removing a name that is not there must not append "missing=".
    twice.SetValueOf("missing", "");
    EXPECT_EQ(twice.LineCount(), 2);
}

TEST(StringList, EditsLinesByIndex) {
    StringList list = ListOf({"a=1", "b=2"});
    EXPECT_EQ(list.AddLine("c=3"), 2);
    list.PutLine(1, "B=20");
    // Later lines move down by one: "c=3" goes from index 2 to 1.
    list.DeleteLine(0);
    ASSERT_EQ(list.LineCount(), 2);
    EXPECT_EQ(list.LineAt(0), "B=20");
    EXPECT_EQ(list.LineAt(1), "c=3");
    list.Clear();
    EXPECT_EQ(list.LineCount(), 0);
}

TEST(StringList, RefusesIndexesOutsideTheListAndStaysUnchanged) {
    StringList list = ListOf({"a=1", "b=2", "c=3"});
    // 3 is the line count, the first index past the end; PutLine there must not append.
    for (int bad : {-1, 3, 100}) {
        EXPECT_THROW(list.NameAt(bad), ListError);
        EXPECT_THROW(list.PutLine(bad, "x=y"), ListError);
        EXPECT_THROW(list.DeleteLine(bad), ListError);
    }
    EXPECT_EQ(list.LineCount(), 3);
    EXPECT_THAT([&] { list.NameAt(3); },
                testing::ThrowsMessage<ListError>(testing::StrEq("List index out of bounds")));
}

TEST(SameName, FoldsAsciiAndWindows1252LettersOnly) {
    struct Case {
        std::string a, b;
        bool same;
    };
    // Many pairs lie 0x20 apart, as 0xC9 and 0xE9 do, but 0x8A and 0x9A lie 0x10 apart and 0x9F
    // pairs with 0xFF, so one fixed offset would not do.
    const std::vector<Case> cases = {
        {"Profile 1", "PROFILE 1", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"\xC0\xC9\xDE", "\xE0\xE9\xFE", true},          // À É Þ with à é þ
        {"\xD7", "\xF7", false},                         // × and ÷ are no pair
        {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", true},  // Š Œ Ž Ÿ
        {"\xDF", "\xFF", false},                         // ß has no capital here
        {"[", "{", false},                               // 0x5B and 0x7B are no letters
        {"@", "`", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameName(c.b, c.a), c.same);
        // Folded names must be equal exactly when SameName says so, or matching by folded name
        // would disagree with comparing directly.
        EXPECT_EQ(FoldedName(c.a) == FoldedName(c.b), c.same);
    }
}

// A long list looks names up through an index of first lines: after any mix of changes it
// finds what a scan of the lines finds, the first line of a name in any letter case.
TEST(StringListIndex, FindsWhatAScanFindsAfterEveryChange) {
    StringList list;
    std::vector<std::string> lines;  // the same lines, scanned
    auto scan = [&](const std::string& wanted) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto eq = lines[i].find('=');
            if (eq != std::string::npos && SameName(lines[i].substr(0, eq), wanted))
                return static_cast<int>(i);
        }
        return -1;
    };
    // Names repeat after 30 lines, so "Name 0" to "Name 9" each stand twice, "Name 8" at 8 and 38.
    for (int i = 0; i < 40; ++i) {
        lines.push_back("Name " + std::to_string(i % 30) + "=" + std::to_string(i));
        list.AddLine(lines.back());
    }
    const std::vector<std::function<void()>> changes = {
        [&] { list.PutLine(3, lines[3] = "NAME 3=renamed in capitals"); },
        [&] { list.PutLine(5, lines[5] = "Other=5"); },
        [&] { list.DeleteLine(0), lines.erase(lines.begin()); },
        [&] { list.AddLine(lines.emplace_back("name 7=late repeat")); },
        [&] { list.SetValueOf("NAME 8", ""), lines.erase(lines.begin() + scan("NAME 8")); },
        [&] { list.PutLine(1, lines[1] = "no equals sign"); },
        [&] { list.AddLine(lines.emplace_back("=empty name")); },
    };
    const StringList before = list;
    for (const auto& change : changes) {
        change();
        for (const std::string name :
             {"Name 1", "name 3", "Other", "Name 5", "NAME 7", "Name 8", "Name 29", "", "absent"})
            EXPECT_EQ(list.IndexOfName(name), scan(name)) << name;
        // "Name 1" keeps both its lines through all the changes, so a repeat remains at each step.
        EXPECT_FALSE(list.NamesAreDistinct());
    }
    // A copy made before the changes still holds its own lines.
    EXPECT_EQ(before.LineCount(), 40);
    EXPECT_EQ(before.LineAt(3), "Name 3=3");
    // In the changed list this name has moved to 27, after two removals ahead of it.
    EXPECT_EQ(before.IndexOfName("name 29"), 29);
}

}  // namespace
}  // namespace brisko
