// The read buffer: what a reading puts in it is what it holds, however it was grown or cut.
#include "storage/file_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace brisko {
namespace {

TEST(FileBytes, HoldsWhatWasWrittenThroughEveryGrowthAndCut) {
    // Below and above the size from which the buffer starts at a large page.
    for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{3} << 20}) {
        std::string expected(size, '\0');
        for (std::size_t i = 0; i < size; ++i) expected[i] = static_cast<char>('a' + i % 26);
        FileBytes bytes = FileBytes::Unfilled(size);
        ASSERT_EQ(bytes.size(), size);
        ASSERT_NE(bytes.data(), nullptr);
        expected.copy(bytes.data(), size);
        // What a file gained while it was read, in pieces that outgrow the room again and again.
        for (int piece = 0; piece < 40; ++piece) {
            const std::string more(1000 + 37 * piece, static_cast<char>('0' + piece % 10));
            bytes.Append(more.data(), more.size());
            expected += more;
        }
        EXPECT_EQ(bytes.View(), expected) << size;
        bytes.Shrink(expected.size() / 2);
        EXPECT_EQ(bytes.View(), expected.substr(0, expected.size() / 2)) << size;
        bytes.Shrink(expected.size());  // never more than it holds
        EXPECT_EQ(bytes.size(), expected.size() / 2) << size;
        EXPECT_EQ(FileBytes(bytes.View()).View(), bytes.View()) << size;
        bytes.clear();
        EXPECT_TRUE(bytes.empty());
    }
}

}  // namespace
}  // namespace brisko
