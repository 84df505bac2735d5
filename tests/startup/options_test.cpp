/*
 * Checks how ParseOptions turns command-line words into an action, a profile name, a new name and
 * paths. One table gives word lists that parse, the other gives lists that are refused together
 * with the exact text of the UsageError. Nothing is run and no file is opened, so the paths in the
 * rows need not exist. The tests share no state, and each row is parsed on its own.
 */
#include "startup/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brisko {
namespace {

using Action = Options::Action;
using Words = std::vector<std::string>;

// The first path ends the options too, which is why "--list" after "/m/EUDORA.EXE" is kept as a
// path. The NAME of --use is required, so even "--" is taken for it; that of --capture is
// optional, so there "--" ends the options and "x" is a path. Help wins over another action on
// either side of it.
TEST(ParseOptions, OptionsComeBeforeThePathsAndTwoDashesEndThem) {
    const struct {
        Words words;
        Action action;
        std::string profile;
        Words paths;
    } cases[] = {
        {{}, Action::Window, "", {}},
        {{"/m/EUDORA.EXE", "--list"}, Action::Window, "", {"/m/EUDORA.EXE", "--list"}},
        {{"--list", "/m/EUDORA.EXE"}, Action::List, "", {"/m/EUDORA.EXE"}},
        {{"--use", "Work", "a", "b", "c"}, Action::Use, "Work", {"a", "b", "c"}},
        {{"--run=Home Office"}, Action::Run, "Home Office", {}},
        {{"--", "-mail/EUDORA.EXE"}, Action::Window, "", {"-mail/EUDORA.EXE"}},
        {{"--use", "--", "x"}, Action::Use, "--", {"x"}},  // the NAME is the next word
        {{"-", "x"}, Action::Window, "", {"-", "x"}},
        {{"--version", "--help"}, Action::Help, "", {}},
        {{"-h", "--list"}, Action::Help, "", {}},
        {{"--delete", "Work", "a"}, Action::Delete, "Work", {"a"}},
        {{"--capture"}, Action::Capture, "", {}},
        {{"--capture", "Work", "a"}, Action::Capture, "Work", {"a"}},
        // What looks like a path after --capture is the first path, not its NAME.
        {{"--capture", "/m/EUDORA.EXE"}, Action::Capture, "", {"/m/EUDORA.EXE"}},
        {{"--capture", "Eudora.exe"}, Action::Capture, "", {"Eudora.exe"}},
        {{"--capture", "my.INI"}, Action::Capture, "", {"my.INI"}},
        {{"--capture", "--", "x"}, Action::Capture, "", {"x"}},
        {{"--capture=a/b", "x"}, Action::Capture, "a/b", {"x"}},
        // An empty word counts for nothing before and among the paths.
        {{"", "--list", "", "a", "", "b"}, Action::List, "", {"a", "b"}},
    };
    for (const auto& c : cases) {
        const Options o = ParseOptions(c.words);
        // The words are printed on failure because the loop gives no other sign of which row
        // failed.
        EXPECT_EQ(o.action, c.action) << testing::PrintToString(c.words);
        EXPECT_EQ(o.profile, c.profile) << testing::PrintToString(c.words);
        EXPECT_EQ(o.paths, c.paths) << testing::PrintToString(c.words);
    }
    // Checked outside the table, whose rows have no field for newName: the two words after
    // --rename are names, and paths start at the third.
    const Options rename = ParseOptions({"--rename", "Old", "New", "a"});
    EXPECT_EQ(rename.action, Action::Rename);
    EXPECT_EQ(rename.profile, "Old");
    EXPECT_EQ(rename.newName, "New");
    EXPECT_EQ(rename.paths, Words{"a"});
}

TEST(ParseOptions, RefusesWhatItCannotFollow) {
    using testing::StrEq;
    using testing::ThrowsMessage;
    // When two actions clash, the message names them in the order given. --version clashes with
    // --list, though --help would have overridden it.
    const std::pair<Words, const char*> refused[] = {
        {{"-style", "fusion"}, "unknown option -style"},
        {{"--list=x"}, "unknown option --list=x"},
        {{"--run"}, "--run needs the NAME of a profile"},
        {{"--use="}, "--use needs the NAME of a profile"},
        // An empty NAME is refused: the word after it must not become the NAME.
        {{"--use", "", "Work", "/m/EUDORA.EXE"}, "--use needs the NAME of a profile"},
        {{"--run", "", "/m"}, "--run needs the NAME of a profile"},
        {{"--list", "--use", "A"}, "--list and --use cannot be given together"},
        {{"--version", "--list"}, "--version and --list cannot be given together"},
        {{"--delete", "A", "--capture"}, "--delete and --capture cannot be given together"},
        {{"--rename", "A"}, "--rename needs the OLD and the NEW name"},
        {{"--rename", "A", ""}, "--rename needs the OLD and the NEW name"},
        {{"--capture="}, "--capture= needs the NAME of a profile"},
        {{"--delete"}, "--delete needs the NAME of a profile"},
        // As git does: the option meant, when one is close.
        {{"--lst"}, "unknown option --lst; did you mean --list?"},
        {{"--Run", "A"}, "unknown option --Run; did you mean --run?"},
        {{"--captrue"}, "unknown option --captrue; did you mean --capture?"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
    };
    // The call sits in a lambda because ThrowsMessage runs it itself to catch the exception. StrEq
    // compares the whole text, so a suggestion added to "unknown option --frobnicate" would fail
    // its row.
    for (const auto& r : refused)
        EXPECT_THAT([&] { ParseOptions(r.first); }, ThrowsMessage<UsageError>(StrEq(r.second)));
}

}  // namespace
}  // namespace brisko
