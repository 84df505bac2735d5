/*
 * Pins down how a command line is cut into words, and how words are quoted so that cutting gives
 * them back. One table of lines goes through SplitCommandLine, whose optional second argument
 * decides whether a quoted empty word is kept. The quoting test joins its words with spaces and
 * splits the result, so quoting and splitting are checked against each other. ProgramArguments
 * gets words that are already separate.
 */
#include "startup/command_line.h"

#include <gtest/gtest.h>

#include "startup/quoted_word_cases.h"

namespace brisko {
namespace {

using Words = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheWindowsWordRules) {
    struct Case {
        std::string line;
        Words words;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"   \t ", {}},
        {"a b  c", {"a", "b", "c"}},
        {"\x01"
         "a\x1f"
         "b\x7f",
         {"a", "b\x7f"}},                     // 1..32 separate; 127 does not
        {"\xE9t\xE9 x", {"\xE9t\xE9", "x"}},  // above 127: ordinary characters
        {"\"C:\\Program Files\\EUDORA.EXE\" x", {"C:\\Program Files\\EUDORA.EXE", "x"}},
        {"a\"b c\"d", {"ab cd"}},  // stretches join into one word
        {"\"open to the end", {"open to the end"}},
        {"\"\" D:\\Mail\\EUDORA.EXE", {"D:\\Mail\\EUDORA.EXE"}},  // empty quotes count for nothing
        {"a \"\" b", {"a", "b"}},
        {"a \"", {"a"}},  // a lone final quote: the empty word
        {"a\"\"b", {"ab"}},
        {"\"\"\"x\"", {"x"}},
        {"\"tab\tinside\"", {"tab\tinside"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.words) << "[" << c.line << "]";
}

TEST(SplitCommandLine, CanKeepAnEmptyQuotedWord) {
    EXPECT_EQ(SplitCommandLine("--use \"\" A \"\"", true), (Words{"--use", "", "A", ""}));
    EXPECT_EQ(SplitCommandLine("\"\"\"x\" a\"\"b", true), (Words{"x", "ab"}));  // not alone
}

TEST(SplitCommandLine, TakesLongWordsWhole) {
    const std::string word(300, 'x');
    EXPECT_EQ(SplitCommandLine("\"" + word + "\" y"), (Words{word, "y"}));
}

TEST(QuotedWord, GivesEachWordBackWholeInALineOfThem) {
    std::string line = "brisko.exe";
    for (const std::string& word : test::kQuotedWordCases) line += " " + QuotedWord(word);
    Words expected = {"brisko.exe"};
    expected.insert(expected.end(), test::kQuotedWordCases.begin(), test::kQuotedWordCases.end());
    // Empty words are kept here, since dropping one would shift every word after it.
    EXPECT_EQ(SplitCommandLine(line, true), expected) << line;
    // The closing quote goes before the last backslash, because CommandLineToArgvW would take a
    // backslash right before a quote as escaping it.
    EXPECT_EQ(QuotedWord("C:\\Mail\\"), "\"C:\\Mail\"\\");
}

TEST(ProgramArguments, DropsEmptyArgumentsSoTheNextMoveUp) {
    EXPECT_EQ(ProgramArguments({"", "/mail/EUDORA.EXE", "", "/mail/x.ini"}),
              (Words{"/mail/EUDORA.EXE", "/mail/x.ini"}));
    // Arguments are not split or expanded again: a space or a $ stays as it is.
    EXPECT_EQ(ProgramArguments({"with space", "$HOME;x"}), (Words{"with space", "$HOME;x"}));
}

}  // namespace
}  // namespace brisko
