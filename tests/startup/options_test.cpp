/*
 * Checks how the words of a command line become an Options with an action, a profile NAME and
 * paths. Options are read until the first path or a bare --, and every word after that is a path,
 * dashes or not. What cannot be followed ends in a UsageError, whose text is compared whole, so a
 * change of wording fails here too.
 */
#include "startup/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brisko {
namespace {

using Action = Options::Action;
using Words = std::vector<std::string>;

TEST(ParseOptions, OptionsComeBeforeThePathsAndTwoDashesEndThem) {
    // The order of the words decides: --list after /m/EUDORA.EXE is a second path, while before it
    // the same word picks the action. A single dash also counts as a path and so ends the options.
    // Help wins over --version before it and over --list after it.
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
        // An empty word counts for nothing before and among the paths.
        {{"", "--list", "", "a", "", "b"}, Action::List, "", {"a", "b"}},
    };
    for (const auto& c : cases) {
        const Options o = ParseOptions(c.words);
        EXPECT_EQ(o.action, c.action) << testing::PrintToString(c.words);
        EXPECT_EQ(o.profile, c.profile) << testing::PrintToString(c.words);
        EXPECT_EQ(o.paths, c.paths) << testing::PrintToString(c.words);
    }
}

TEST(ParseOptions, RefusesWhatItCannotFollow) {
    using testing::StrEq;
    using testing::ThrowsMessage;
    // An option that takes no value is refused together with its = part, and the message repeats
    // the word as it was given.
    const std::pair<Words, const char*> refused[] = {
        {{"-style", "fusion"}, "unknown option -style"},
        {{"--list=x"}, "unknown option --list=x"},
        {{"--run"}, "--run needs the NAME of a profile"},
        {{"--use="}, "--use needs the NAME of a profile"},
        // An empty NAME is refused: the word after it must not become the NAME.
        {{"--use", "", "Work", "/m/EUDORA.EXE"}, "--use needs the NAME of a profile"},
        {{"--run", "", "/m"}, "--run needs the NAME of a profile"},
        {{"--list", "--use", "A"}, "only one of --list, --use and --run at a time"},
    };
    // The call is wrapped in a lambda because the matcher has to make it itself to catch what it
    // throws.
    for (const auto& r : refused)
        EXPECT_THAT([&] { ParseOptions(r.first); }, ThrowsMessage<UsageError>(StrEq(r.second)));
}

}  // namespace
}  // namespace brisko
