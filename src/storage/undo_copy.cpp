/*
 * Turns a write in place into a self-checking record and back again, and judges by that record
 * what a file holds afterwards. UndoCopyHeader writes the header that ParseUndoCopy reads, so the
 * order of fields and the separators must change in both together. The new bytes are kept only
 * from the first change on, and both the parser and JudgeFileAfterWrite rebuild the new contents
 * from the old prefix and that tail.
 */
#include "storage/undo_copy.h"

#include <algorithm>
#include <cctype>

#include "storage/sha256.h"

namespace brisko {

namespace {

constexpr std::string_view kMark = "Brisko undo 2 ";

// A number of decimal digits ending at a space (or at `end` for the path's length), which
// `at` is moved past; nothing for anything else, leading zeros and signs among it.
std::optional<std::uint64_t> Number(std::string_view text, std::size_t& at, char end) {
    std::uint64_t value = 0;
    const std::size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[at] - '0');
        // Keeps value * 10 + digit within 64 bits: after 1844674407370955161 a digit 5 still
        // passes, while a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
        ++at;
    }
    const std::size_t digits = at - start;
    // "0 " reads as zero but "07 " is refused, so a number has one spelling only.
    if (digits == 0 || (digits > 1 && text[start] == '0') || at >= text.size() || text[at] != end)
        return std::nullopt;
    ++at;
    return value;
}

// 64 lower-case hexadecimal digits and a space.
std::optional<std::string_view> HashText(std::string_view text, std::size_t& at) {
    constexpr std::size_t kDigits = 64;
    // The length is tested first, so the index of the space stays inside the text.
    if (text.size() < at + kDigits + 1 || text[at + kDigits] != ' ')
        return std::nullopt;
    const std::string_view hash = text.substr(at, kDigits);
    if (!std::all_of(hash.begin(), hash.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return std::nullopt;
    at += kDigits + 1;
    return hash;
}

}  // namespace

std::uint64_t FirstChange(std::string_view oldBytes, std::string_view newBytes) {
    // The search ends with the shorter text: "abc" against "abcd" gives 3, and equal texts give
    // their whole length.
    return static_cast<std::uint64_t>(
        std::mismatch(oldBytes.begin(), oldBytes.end(), newBytes.begin(), newBytes.end()).first -
        oldBytes.begin());
}

std::string UndoCopyHeader(const UndoRecord& record, std::string_view oldBytes,
                           std::string_view newBytes) {
    const std::uint64_t first = FirstChange(oldBytes, newBytes);
    // The path's length comes before it, so a path holding spaces, colons or line ends is still
    // read back whole.
    return std::string(kMark) + std::to_string(record.device) + " " + std::to_string(record.inode) +
           " " + std::to_string(oldBytes.size()) + " " + std::to_string(newBytes.size()) + " " +
           std::to_string(first) + " " + Sha256::HexOf(oldBytes) + " " + Sha256::HexOf(newBytes) +
           " " + std::to_string(record.path.size()) + ":" + record.path + "\n";
}

std::optional<UndoCopy> ParseUndoCopy(std::string_view bytes) {
    if (bytes.substr(0, kMark.size()) != kMark)
        return std::nullopt;
    std::size_t at = kMark.size();
    UndoCopy copy;
    const auto device = Number(bytes, at, ' ');
    // Each field is read only when the one before it was, since a failed read may leave `at` in
    // the middle of a field; testing the last one then covers them all.
    const auto inode = device ? Number(bytes, at, ' ') : std::nullopt;
    const auto oldSize = inode ? Number(bytes, at, ' ') : std::nullopt;
    const auto newSize = oldSize ? Number(bytes, at, ' ') : std::nullopt;
    const auto first = newSize ? Number(bytes, at, ' ') : std::nullopt;
    const auto oldHash = first ? HashText(bytes, at) : std::nullopt;
    const auto newHash = oldHash ? HashText(bytes, at) : std::nullopt;
    const auto pathSize = newHash ? Number(bytes, at, ':') : std::nullopt;
    // The path's length is compared with what is left rather than added to `at`, so a huge number
    // cannot wrap round; equality fails too, as the line end needs one more byte.
    if (!pathSize || *first > std::min(*oldSize, *newSize) || bytes.size() - at <= *pathSize ||
        bytes[at + *pathSize] != '\n')
        return std::nullopt;
    copy.record = {*device, *inode, std::string(bytes.substr(at, *pathSize))};
    at += *pathSize + 1;
    // Exactly the old bytes and the new ones from the first change, nothing more.
    const std::uint64_t rest = bytes.size() - at;
    // Neither subtraction can go below zero: the old size is tested just before, and `first` was
    // held to the smaller size above. With sizes 10 and 12 and a first change at 4, exactly 10 + 8
    // = 18 bytes must follow.
    if (rest < *oldSize || rest - *oldSize != *newSize - *first)
        return std::nullopt;
    copy.oldBytes = bytes.substr(at, *oldSize);
    copy.first = *first;
    copy.newFromFirst = bytes.substr(at + *oldSize);
    // The new hash covers the whole new contents, so the unchanged prefix is taken from the old
    // bytes.
    if (Sha256::HexOf(copy.oldBytes) != *oldHash ||
        Sha256::Hex(
            Sha256().Update(copy.oldBytes.substr(0, *first)).Update(copy.newFromFirst).Finish()) !=
            *newHash)
        return std::nullopt;
    return copy;
}

FileAfterWrite JudgeFileAfterWrite(const UndoCopy& copy, std::string_view file) {
    const std::string_view old = copy.oldBytes;
    const std::size_t first = copy.first;
    const std::size_t oldSize = old.size(), newSize = copy.NewSize();
    if (file == old)
        return FileAfterWrite::Old;
    const auto startsWithNew = [&] {
        return file.size() >= newSize && file.substr(0, first) == old.substr(0, first) &&
               file.substr(first, newSize - first) == copy.newFromFirst;
    };
    // Only an exact length settles it here. A longer file may be a shrinking write cut short
    // before its truncation: old "abcdef", new "abX" and file "abXdef" must give CutShort, though
    // the file starts with the new bytes.
    if (file.size() == newSize && startsWithNew())
        return FileAfterWrite::New;
    bool shape = file.size() >= oldSize && file.size() <= std::max(oldSize, newSize) &&
                 file.substr(0, first) == old.substr(0, first);
    // Within the old length: old bytes, then one run of new ones, then old ones again.
    enum { BeforeRun, InRun, AfterRun } state = BeforeRun;
    // A byte that is both old and new leaves the state alone, so it neither starts nor ends a run:
    // with old "abcd" and new "XbYd", "Xbcd" is one run, ended by the c.
    for (std::size_t i = first; shape && i < oldSize; ++i) {
        const bool isOld = file[i] == old[i];
        const bool isNew = i < newSize && file[i] == copy.newFromFirst[i - first];
        if (!isOld && !isNew) {
            shape = false;
        } else if (!isOld) {
            shape = state != AfterRun;  // a second run: no write leaves that
            state = InRun;
        } else if (!isNew && state == InRun) {
            state = AfterRun;
        }
    }
    // Beyond it: the new bytes.
    if (shape && file.size() > oldSize)
        shape = file.substr(oldSize) ==
                copy.newFromFirst.substr(oldSize - first, file.size() - oldSize);
    if (shape)
        return FileAfterWrite::CutShort;
    // Still New when more follows the new bytes: "ab" grown to "abcd" and found as "abcdZ" is too
    // long for a write cut short.
    return startsWithNew() ? FileAfterWrite::New : FileAfterWrite::Other;
}

}  // namespace brisko
