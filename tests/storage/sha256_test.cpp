// SHA-256 against the published test vectors, across the block and padding boundaries, and
// fed in pieces of every size.
#include "storage/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace brisko {
namespace {

// The expected digest is written as 64 lowercase hex digits, so HexOf must give lowercase too.
struct Vector {
    std::string bytes;
    const char* digest;
};

TEST(Sha256, GivesThePublishedDigests) {
    // Padding adds one byte and an eight-byte length: 55 bytes fill one 64-byte block exactly (55
    // + 1 + 8) and 56 spill into a second; 119 and 120 do the same one block later.
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // One byte short of room for the length, just room, one and two blocks' ends.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(Sha256::HexOf(v.bytes), v.digest) << v.bytes.size() << " bytes";
    }
}

TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    std::string bytes;
    // The cast keeps the low eight bits, and since 7 is odd no value recurs within 256 bytes, so
    // misplaced or repeated input shows. 300 bytes make four blocks and 44 bytes over.
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7 + 3);
    const std::string whole = Sha256::HexOf(bytes);
    // Up to 130 covers pieces below, at and above one block and two.
    for (std::size_t piece = 1; piece <= 130; ++piece) {
        Sha256 fed;
        // substr shortens the last piece: at 130, the third holds 40 bytes.
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            fed.Update(std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(Sha256::Hex(fed.Finish()), whole) << "pieces of " << piece;
    }
}

}  // namespace
}  // namespace brisko
