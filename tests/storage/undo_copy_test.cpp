// The undo copy's format, and what a file may hold for its copy to be played back: only
// what a write cut short leaves, never what another program made of the file.
#include "storage/undo_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace brisko {
namespace {

// All three begin alike. kOld has 44 bytes; kLonger has 58 and first differs at byte 21; kShorter
// has 25 and first differs at 22, since the A after RealName= matches too.
const std::string kOld = "[Settings]\r\nRealName=Ann\r\nPOPAccount=ann@a\r\n";
const std::string kLonger = "[Settings]\r\nRealName=Bob Smith\r\nPOPAccount=bob@b.example\r\n";
const std::string kShorter = "[Settings]\r\nRealName=Al\r\n";

// Lays out the header, the whole old content, then the new content from its first changed byte on:
// for kLonger, 44 old bytes and 37 new ones. The default path is 20 characters long, which the
// test of a wrong path length relies on.
std::string CopyBytes(const std::string& old, const std::string& neu,
                      const UndoRecord& record = {2049, 77, "/home/ann/EUDORA.INI"}) {
    return UndoCopyHeader(record, old, neu) + old + neu.substr(FirstChange(old, neu));
}

TEST(UndoCopy, ReadsBackWhatWasWrittenAndNothingElse) {
    const std::string bytes = CopyBytes(kOld, kLonger);
    const std::optional<UndoCopy> copy = ParseUndoCopy(bytes);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->record.device, 2049u);
    EXPECT_EQ(copy->record.inode, 77u);
    EXPECT_EQ(copy->record.path, "/home/ann/EUDORA.INI");
    EXPECT_EQ(copy->oldBytes, kOld);
    EXPECT_EQ(copy->first, 21u);  // "[Settings]\r\nRealName=" is the same in both
    EXPECT_EQ(std::string(kOld.substr(0, 21)) + std::string(copy->newFromFirst), kLonger);

    // The old bytes start right after the header's line end, so this offset reaches one of them
    // without touching the header.
    const std::size_t headerSize = bytes.find('\n') + 1;
    struct Spoiled {
        const char* what;
        std::string bytes;
    };
    std::string oldByte = bytes, newByte = bytes, header = bytes, zero = bytes;
    oldByte[headerSize + 3] ^= 1;
    newByte.back() ^= 1;
    header.replace(header.find(" 77 "), 4, " 78 ");
    // 077 is the same number as 77, so only its spelling can be the ground for refusing it.
    zero.replace(zero.find(" 77 "), 4, " 077 ");
    const Spoiled spoiled[] = {
        {"an old byte changed", oldByte},
        {"a new byte changed", newByte},
        {"a byte more", bytes + "x"},
        {"a byte less", bytes.substr(0, bytes.size() - 1)},
        {"a leading zero", zero},
        {"the path's length", std::string(bytes).replace(bytes.find(" 20:"), 4, " 21:")},
        {"today's older format", "Brisko undo 1 " + bytes.substr(14)},
        {"no header", kOld},
    };
    for (const Spoiled& s : spoiled) {
        EXPECT_FALSE(ParseUndoCopy(s.bytes)) << s.what;
    }
    // A header field that reads and is not the file's is the caller's to compare.
    ASSERT_TRUE(ParseUndoCopy(header));
    EXPECT_EQ(ParseUndoCopy(header)->record.inode, 78u);
}

FileAfterWrite Judge(const std::string& old, const std::string& neu, const std::string& file) {
    const std::string bytes = CopyBytes(old, neu);
    const std::optional<UndoCopy> copy = ParseUndoCopy(bytes);
    // EXPECT, because ASSERT needs a function that returns void. A copy that does not parse thus
    // fails the test even where Other is the expected answer.
    EXPECT_TRUE(copy);
    return copy ? JudgeFileAfterWrite(*copy, file) : FileAfterWrite::Other;
}

// The file as the write leaves it after its first `written` bytes from `first` on, forward,
// the length set last.
std::string Forward(const std::string& old, const std::string& neu, std::size_t first,
                    std::size_t written) {
    std::string file = old;
    const std::size_t end = first + written;
    // The file grows only once the write passes the old end: with kLonger, 23 bytes leave it at
    // 44, 24 make it 45. A shorter new content never shrinks it here.
    if (file.size() < end)
        file.resize(end);
    file.replace(first, written, neu.substr(first, written));
    return file;
}

TEST(UndoCopy, EveryCutOfAWriteIsPutBackAndOnlyThat) {
    for (const std::string* neu : {&kLonger, &kShorter}) {
        const std::size_t first = static_cast<std::size_t>(
            std::mismatch(kOld.begin(), kOld.end(), neu->begin(), neu->end()).first - kOld.begin());
        const std::size_t range = neu->size() - first;
        // Starts at 1, as nothing written would leave kOld itself. The range is 37 bytes for
        // kLonger and 3 for kShorter.
        for (std::size_t written = 1; written < range; ++written) {
            EXPECT_EQ(Judge(kOld, *neu, Forward(kOld, *neu, first, written)),
                      FileAfterWrite::CutShort)
                << written << " bytes of " << range;
        }
        // Written whole: longer, it is done; shorter, the old end is still to be cut.
        EXPECT_EQ(Judge(kOld, *neu, Forward(kOld, *neu, first, range)),
                  neu->size() > kOld.size() ? FileAfterWrite::New : FileAfterWrite::CutShort);
        // The old bytes put back over that, themselves cut short.
        const std::string written = Forward(kOld, *neu, first, range);
        // With kShorter, three bytes put back already restore kOld, because the 19 after them were
        // never overwritten. With kLonger the file keeps its 58 bytes, so it never equals kOld.
        for (std::size_t back = 1; back < kOld.size() - first; ++back) {
            std::string file = written;
            file.replace(first, back, kOld.substr(first, back));
            EXPECT_EQ(Judge(kOld, *neu, file),
                      file == kOld ? FileAfterWrite::Old : FileAfterWrite::CutShort)
                << back;
        }
    }
    // The bytes beyond the old end first, then the rest forward.
    const std::string tail = kLonger.substr(kOld.size());
    // Even with all 14 bytes appended, bytes 21 to 43 are still old, so the write is not done.
    for (std::size_t appended = 1; appended <= tail.size(); ++appended) {
        EXPECT_EQ(Judge(kOld, kLonger, kOld + tail.substr(0, appended)), FileAfterWrite::CutShort);
    }
    // Stops at 22 of the 23 bytes up to the old end; the last one would complete kLonger.
    for (std::size_t written = 1; written < kOld.size() - 21; ++written) {
        std::string file = kOld + tail;
        file.replace(21, written, kLonger.substr(21, written));
        EXPECT_EQ(Judge(kOld, kLonger, file), FileAfterWrite::CutShort) << written;
    }
}

TEST(UndoCopy, WhatAnotherProgramMadeOfTheFileIsNeverPutBack) {
    struct Row {
        const char* what;
        std::string file;
        FileAfterWrite judged;
    };
    // Bytes 21 to 23 and byte 30 are new while 24 to 29 are still old, which no single forward run
    // leaves behind.
    std::string twoRuns = Forward(kOld, kLonger, 21, 3);
    twoRuns[30] = kLonger[30];
    std::string neither = Forward(kOld, kLonger, 21, 3);
    // kOld has n here and kLonger has o.
    neither[22] = '#';
    // kLonger with 9 bytes added still begins with the whole new content, so it counts as written.
    // The foreign key after kOld makes 61 bytes, but those from 44 on are not kLonger's.
    const Row rows[] = {
        {"untouched", kOld, FileAfterWrite::Old},
        {"written", kLonger, FileAfterWrite::New},
        {"written, then added to", kLonger + "Added=1\r\n", FileAfterWrite::New},
        {"a key of another program's", kOld + "SMTPServer=evil\r\n", FileAfterWrite::Other},
        {"a value changed by another program", "[Settings]\r\nRealName=Zed\r\nPOPAccount=ann@a\r\n",
         FileAfterWrite::Other},
        {"a byte before the write's range", "[settings]\r\nRealName=Ann\r\nPOPAccount=ann@a\r\n",
         FileAfterWrite::Other},
        {"new bytes in two places", twoRuns, FileAfterWrite::Other},
        {"a byte neither old nor new", neither, FileAfterWrite::Other},
        {"emptied", "", FileAfterWrite::Other},
        {"cut shorter than the old", kOld.substr(0, 30), FileAfterWrite::Other},
        {"longer than old and new", kOld + kOld, FileAfterWrite::Other},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Judge(kOld, kLonger, row.file), row.judged) << row.what;
    }
}

}  // namespace
}  // namespace brisko
