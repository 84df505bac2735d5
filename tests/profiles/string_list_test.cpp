#include "profiles/string_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

    const StringList odd = ListOf({"no equals sign", "=X", "a=b=c"});
    EXPECT_EQ(odd.NameAt(0), "");
    EXPECT_EQ(odd.NameAt(1), "");
    EXPECT_EQ(odd.ValueOf(""), "X");
    EXPECT_EQ(odd.ValueOf("a"), "b=c");
}

TEST(StringList, SetValueOfReplacesAppendsAndRemoves) {
    StringList list = ListOf({"Profile 1=x"});
    list.SetValueOf("PROFILE 1", "z");
    EXPECT_EQ(list.LineCount(), 1);
    EXPECT_EQ(list.LineAt(0), "PROFILE 1=z");

    list.SetValueOf("Other", "w");
    EXPECT_EQ(list.LineAt(1), "Other=w");

    StringList twice = ListOf({"a=1", "b=2", "A=3"});
    twice.SetValueOf("a", "");
    ASSERT_EQ(twice.LineCount(), 2);
    EXPECT_EQ(twice.LineAt(0), "b=2");
    EXPECT_EQ(twice.LineAt(1), "A=3");
    twice.SetValueOf("missing", "");
    EXPECT_EQ(twice.LineCount(), 2);
}

TEST(StringList, EditsLinesByIndex) {
    StringList list = ListOf({"a=1", "b=2"});
    EXPECT_EQ(list.AddLine("c=3"), 2);
    list.PutLine(1, "B=20");
    list.DeleteLine(0);
    ASSERT_EQ(list.LineCount(), 2);
    EXPECT_EQ(list.LineAt(0), "B=20");
    EXPECT_EQ(list.LineAt(1), "c=3");
    list.Clear();
    EXPECT_EQ(list.LineCount(), 0);
}

TEST(StringList, RefusesIndexesOutsideTheListAndStaysUnchanged) {
    StringList list = ListOf({"a=1", "b=2", "c=3"});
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
        EXPECT_EQ(FoldedName(c.a) == FoldedName(c.b), c.same);
    }
}

}  // namespace
}  // namespace brisko
