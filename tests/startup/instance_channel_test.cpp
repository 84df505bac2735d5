// The hand-over's protocol: what a window and a command line say to each other.
#include <gtest/gtest.h>

#include "startup/instance_channel.h"

namespace brisko {
namespace {

TEST(InstanceChannel, RequestsComeBackAsTheyWereSent) {
    using Kind = HandOverRequest::Kind;
    // The first key stands for a place and the second for a file. Each request below carries the
    // second, alone or with the first.
    const std::vector<std::string> keys = {AddressKey("place:1-2/EUDORA.INI"),
                                           AddressKey("file:1-3")};
    // The names hold spaces, a byte above 127 and, for a run, an equals sign, which there belongs
    // to the name; a rename uses it to part the old name from the new.
    for (const HandOverRequest& sent :
         {HandOverRequest{Kind::Front, "", keys}, HandOverRequest{Kind::Use, "Work", {keys[1]}},
          HandOverRequest{Kind::Run, "Old Job \xE9 = x", keys},
          HandOverRequest{Kind::Check, "", {keys[1]}}, HandOverRequest{Kind::Capture, "", keys},
          HandOverRequest{Kind::Capture, "New one", keys},
          HandOverRequest{Kind::Rename, "Old Job", keys, "Work \xE9"},
          HandOverRequest{Kind::Delete, "Home", keys}}) {
        const std::string line = EncodeRequest(sent);
        ASSERT_EQ(line.back(), '\n');
        // EncodeRequest ends the line with a newline, but DecodeRequest expects it already taken
        // off.
        const std::optional<HandOverRequest> read = DecodeRequest(line.substr(0, line.size() - 1));
        ASSERT_TRUE(read) << line;
        EXPECT_EQ(read->kind, sent.kind);
        EXPECT_EQ(read->profile, sent.profile);
        EXPECT_EQ(read->newName, sent.newName);
        EXPECT_EQ(read->keys, sent.keys);
        // One shared key is enough: requests that carry both keys still match a window that knows
        // only the second.
        EXPECT_TRUE(MeansFile(*read, {keys[1]}));
        EXPECT_FALSE(MeansFile(*read, {AddressKey("file:1-4")}));
    }
}

TEST(InstanceChannel, AnythingElseIsNoRequest) {
    // A capture may leave out its name, but a space with no name after it is refused. The last
    // line needs its explicit length of 32: without it the view would end at the zero byte and
    // leave "use A", a well-formed request.
    for (const std::string_view line :
         {std::string_view(""), std::string_view("front"), std::string_view("brisko1 front"),
          std::string_view("brisko1  front"), std::string_view("brisko1 0123 front"),
          std::string_view("brisko1 0123456789abcdef, front"),
          std::string_view("brisko1 0123456789abcdef use "),
          std::string_view("brisko1 0123456789abcdef use"),
          std::string_view("brisko1 0123456789abcdef forget Work"),
          std::string_view("brisko1 0123456789abcdef delete "),
          std::string_view("brisko1 0123456789abcdef capture "),
          std::string_view("brisko1 0123456789abcdef captureX"),
          std::string_view("brisko1 0123456789abcdef rename A"),
          std::string_view("brisko1 0123456789abcdef rename =B"),
          std::string_view("brisko1 0123456789abcdef rename A="),
          std::string_view("brisko2 0123456789abcdef front"),
          std::string_view("brisko1 0123456789abcdef use A\nB"),
          std::string_view("brisko1 0123456789abcdef use A\0B", 32)})
        EXPECT_FALSE(DecodeRequest(line)) << line;
}

TEST(InstanceChannel, AnswersKeepTheirStatusAndTheKindsOfTheirPieces) {
    // This status is above the largest int, so it travels as a negative number and is compared as
    // unsigned.
    HandOverAnswer sent{static_cast<int>(0xC0000005u), Message("Unable to write to ")};
    // The name holds a digit and a colon, the characters that also mark a piece's length, so
    // decoding must go by the length and not search for a colon.
    sent.message.Path("/mail/EUDORA.INI").Text(": ").Name("caf\xE9 1:2");
    const std::optional<HandOverAnswer> read = DecodeAnswer(EncodeAnswer(sent));
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<unsigned>(read->status), 0xC0000005u);
    // Four pieces: the opening text, the path, the ": " and the name.
    ASSERT_EQ(read->message.Pieces().size(), 4u);
    EXPECT_EQ(read->message.Pieces()[1].kind, Message::Kind::Path);
    EXPECT_EQ(read->message.Pieces()[3].kind, Message::Kind::Name);
    EXPECT_EQ(read->message.Bytes(), sent.message.Bytes());

    // A status line alone is a whole answer, but its newline is required: without it, "1" could be
    // the start of "12".
    EXPECT_EQ(DecodeAnswer("2\n")->status, 2);
    EXPECT_TRUE(DecodeAnswer(EncodeAnswer({0, {}, true}))->otherFile);
    EXPECT_FALSE(DecodeAnswer("0\n")->otherFile);
    // Cut short, as by a window that ended while it answered, or not an answer at all.
    for (const std::string_view bytes :
         {std::string_view(""), std::string_view("0"), std::string_view("y\n"),
          std::string_view("x"), std::string_view("1\nT5:abc"), std::string_view("1\nQ1:a"),
          std::string_view("99999999999\n")})
        EXPECT_FALSE(DecodeAnswer(bytes)) << bytes;
}

}  // namespace
}  // namespace brisko
