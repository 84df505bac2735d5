/*
 * Checks the exact wording with which FaultOfProfileName refuses a name, and that it returns no
 * message for names that can be used.
 */
#include "profiles/profile_name.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace brisko {
namespace {

TEST(ProfileName, SaysWhyANameCannotBeAKeyOfItsOwn) {
    // A tab at the end, as in "x\t", expects the message about blanks, so the ends must be judged
    // before the characters inside. The zero byte goes through test::Bytes because a plain literal
    // would stop there and test only "a".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Work", ""},
        {"Caf\xE9 (2)", ""},
        {"x [y]", ""},  // brackets after the start are just characters
        {"", "A profile needs a name"},
        {"[x", "A profile name cannot start with \"[\""},
        {";x", "A profile name cannot start with \";\""},
        {" x", "A profile name cannot begin or end with a blank"},
        {"x\t", "A profile name cannot begin or end with a blank"},
        {"a=b", "A profile name cannot hold \"=\""},
        {"a,b", "A profile name cannot hold \",\""},
        {"a{b", "A profile name cannot hold \"{\""},
        {"a}b", "A profile name cannot hold \"}\""},
        {"a\r\nb", "A profile name cannot hold a tab, a line break or a zero character"},
        {test::Bytes("a\0b"), "A profile name cannot hold a tab, a line break or a zero character"},
    };
    for (const auto& [name, fault] : cases) {
        const std::optional<Message> m = FaultOfProfileName(name);
        // An accepted name gives no message, which becomes "" here to match its row.
        EXPECT_EQ(m ? m->Bytes() : std::string(), fault) << name;
    }
}

}  // namespace
}  // namespace brisko
