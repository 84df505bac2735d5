/*
 * Runs profile values of many shapes through the functions that take them apart, then builds
 * values and reads one back. Each table row pairs a value with the four fields expected from it,
 * and the single read, the four-in-one read and the comparison must agree on that row. Malformed
 * values give empty fields rather than an error.
 */
#include "profiles/profile_value.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace brisko {
namespace {

using test::Bytes;

// An empty string in `fields` stands both for a field that is there but empty and for one that
// cannot be read.
struct FieldCase {
    std::string value;
    std::array<std::string, 4> fields;
};

TEST(ProfileField, TakesFieldsOutOfValuesOfEveryShape) {
    // A field ends at the next "},{", and the last one at a "}" that ends the value. So the space
    // after "{D}" costs field 4, and a space before "{A}" makes B the first field.
    const std::vector<FieldCase> cases = {
        {"{A},{B},{C},{D}", {"A", "B", "C", "D"}},
        {"{},{},{},{}", {"", "", "", ""}},
        {"\"{A},{B},{C},{D}", {"A", "B", "C", "D"}},
        {"\"{A},{B},{C},{D}\"", {"A", "B", "C", ""}},
        {"{A},{B}", {"A", "B", "", ""}},
        {"{A},{B},{C}", {"A", "B", "C", ""}},
        {"{A},{B},{C},{D},{E}", {"A", "B", "C", "D"}},
        {"{A},{B},{C},{D", {"A", "B", "C", ""}},
        {"{A},{B},{C},{D} ", {"A", "B", "C", ""}},
        {" {A},{B},{C},{D}", {"B", "C", "D", ""}},
        {"A},{B},{C},{D}", {"B", "C", "D", ""}},
        {"{P},{Q},{Y},{Z},{W}", {"P", "Q", "Y", "Z"}},
        {"{A}},{B},{C},{D}", {"A}", "B", "C", "D"}},
        {"{{A},{B},{C},{D}", {"{A", "B", "C", "D"}},
        {"no delimiter here", {"", "", "", ""}},
        {"", {"", "", "", ""}},
        {"\"", {"", "", "", ""}},
        {"{}},{", {"}", "", "", ""}},
        // Bytes are compared as they are: a high byte or a zero is an ordinary character.
        {Bytes("{\xE9t\xE9},{\0x},{c},{d}"), {"\xE9t\xE9", Bytes("\0x"), "c", "d"}},
        // Long values, whole to the end.
        {"{" + std::string(239, 'a') + "},{B},{C},{D}", {std::string(239, 'a'), "B", "C", "D"}},
        {"{" + std::string(240, 'a') + "},{B},{C},{D}", {std::string(240, 'a'), "B", "C", "D"}},
        {"{A},{B},{C},{" + std::string(5000, 'd') + "}", {"A", "B", "C", std::string(5000, 'd')}},
    };
    for (const auto& c : cases) {
        // The four read in one pass are the same as each read on its own.
        const std::array<std::string_view, 4> views = ProfileFieldViews(c.value);
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(ProfileField(n, c.value), c.fields[n - 1])
                << "value [" << c.value << "] field " << n;
            EXPECT_EQ(views[n - 1], c.fields[n - 1]) << "value [" << c.value << "] field " << n;
        }
        // The match of fields 1 to 3 reads the same fields, whatever it skips.
        const auto& [f1, f2, f3, f4] = c.fields;
        EXPECT_TRUE(ProfileFieldsAre(c.value, f1, f2, f3)) << "value [" << c.value << "]";
        EXPECT_FALSE(ProfileFieldsAre(c.value, f1 + "x", f2, f3)) << "value [" << c.value << "]";
        // In "{A},{B},{C},{D}" a "}" does follow C, so this fails a match that runs on into the
        // delimiter.
        EXPECT_FALSE(ProfileFieldsAre(c.value, f1, f2, f3 + "}")) << "value [" << c.value << "]";
        // substr(1) on an empty string would throw.
        if (!f1.empty()) {
            EXPECT_FALSE(ProfileFieldsAre(c.value, f1.substr(1), f2, f3))
                << "value [" << c.value << "]";
        }
    }
}

TEST(ProfileField, BuildsValuesThatComeBackIntact) {
    // Nothing is escaped: the braces in "x{y}z" survive because they form no "},{".
    const std::string v = MakeProfileValue("Ann Example", "ann@pop", "ann@example.org", "x{y}z");
    EXPECT_EQ(v, "{Ann Example},{ann@pop},{ann@example.org},{x{y}z}");
    EXPECT_EQ(ProfileField(4, v), "x{y}z");
    EXPECT_EQ(MakeProfileValue("", "", "", ""), "{},{},{},{}");
}

}  // namespace
}  // namespace brisko
