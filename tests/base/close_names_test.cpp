// The word meant, for a mistyped option or profile name: within one typo for a short
// word and two for a longer one, letter case and accents aside; the nearest ones only.
#include "base/close_names.h"

#include <gtest/gtest.h>

using brisko::CloseNames;
using Names = std::vector<std::string>;

TEST(CloseNames, OffersTheNearestWithinOneOrTwoTypos) {
    const Names options = {"--help", "--version", "--list",   "--use",
                           "--run",  "--capture", "--rename", "--delete"};
    // Profile names as the settings file holds them: Windows-1252 (octal escapes).
    const Names profiles = {"B\374ro",  "Home",    "Work",   "Stra\337e",
                            "\306rger", "Caf\351", "Privat", "Privatkonto"};
    const Names forks = {"Work", "Fork", "Forks"};
    const struct {
        const char* typed;
        const Names& candidates;
        Names meant;
    } cases[] = {
        {"--lst", options, {"--list"}},    // a letter missing
        {"--lisst", options, {"--list"}},  // one extra
        {"--lits", options, {"--list"}},   // two swapped
        {"--LIST", options, {"--list"}},   // letter case is no typo
        {"--verison", options, {"--version"}},
        {"--delte", options, {"--delete"}},
        {"--caputre", options, {"--capture"}},
        {"--frobnicate", options, {}},  // nothing near
        {"--x", options, {}},
        {"Buero", profiles, {"B\374ro"}},  // the accent written out
        {"buro", profiles, {"B\374ro"}},
        {"B\334RO", profiles, {"B\374ro"}},  // accents and case alike
        {"Hmoe", profiles, {"Home"}},
        {"Hom", profiles, {"Home"}},
        {"Strasse", profiles, {"Stra\337e"}},  // sharp s as ss
        {"Aerger", profiles, {"\306rger"}},    // AE as ae
        {"cafe", profiles, {"Caf\351"}},
        // Two typos only in a word of six letters or more.
        {"Hxmx", profiles, {}},
        {"Wxrkx", profiles, {}},
        {"Privtkont", profiles, {"Privatkonto"}},
        // The nearest of all, not everything within reach.
        {"Privat", profiles, {"Privat"}},
        {"Privet", profiles, {"Privat"}},
        // Equally near: each, in the candidates' order.
        {"Cork", forks, {"Work", "Fork"}},
        {"", profiles, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CloseNames(c.typed, c.candidates), c.meant) << c.typed;
    EXPECT_EQ(CloseNames("Work", {}), Names{});
}
