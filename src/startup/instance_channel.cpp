/*
 * Turns requests and answers into the bytes that pass between a start and the window, and back,
 * and settles the requests that need no window. A start's request goes through EncodeRequest and,
 * in the window, DecodeRequest; AnswerWithoutWindow then either answers it or leaves it to the
 * window. The answer travels through EncodeAnswer and AnswerIn, which takes off the
 * acknowledgement before DecodeAnswer reads the rest. The decoders give nothing for input that
 * breaks the format, and the functions keep no state between calls.
 */
#include "startup/instance_channel.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace brisko {

namespace {

// The spaces at the end of these words are part of what is compared: "use" without one is no
// request.
constexpr std::string_view kVersion = "brisko1 ";
constexpr std::string_view kFront = "front";
constexpr std::string_view kCheck = "check";
constexpr std::string_view kUse = "use ";
constexpr std::string_view kRun = "run ";
constexpr std::string_view kCapture = "capture";
constexpr std::string_view kRename = "rename ";
constexpr std::string_view kDelete = "delete ";
// Starts with no digit, so it cannot be taken for a status.
constexpr std::string_view kOtherFile = "x\n";

// The form AddressKey gives. It holds no comma or space, so the separators of a request cannot
// occur inside a key.
bool IsKey(std::string_view key) {
    return key.size() == 16 && key.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// DecodeAnswer reads these same letters back: a new kind needs its letter in both.
char KindLetter(Message::Kind kind) {
    switch (kind) {
        case Message::Kind::Path:
            return 'P';
        case Message::Kind::Name:
            return 'N';
        case Message::Kind::Text:
            break;
    }
    return 'T';
}

// Takes a decimal number and the `end` after it off the front of `bytes`: "12:ab" gives 12 and
// leaves "ab". On failure `bytes` stays as it was. Ten digits are enough for 4294967295, the
// largest 32-bit value, and cannot overflow the 64 bits here.
std::optional<std::uint64_t> ReadNumber(std::string_view& bytes, char end) {
    const std::size_t at = bytes.find(end);
    if (at == std::string_view::npos || at == 0 || at > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [last, error] = std::from_chars(bytes.data(), bytes.data() + at, value);
    if (error != std::errc() || last != bytes.data() + at)
        return std::nullopt;
    bytes.remove_prefix(at + 1);
    return value;
}

}  // namespace

// Names go in as they stand, so they must hold no line feed, and the old name of a rename no "=",
// where DecodeRequest splits. Renaming A to B gives "brisko1 KEYS rename A=B" and a line feed.
std::string EncodeRequest(const HandOverRequest& request) {
    std::string line(kVersion);
    for (std::size_t i = 0; i < request.keys.size(); ++i) line += (i ? "," : "") + request.keys[i];
    line += ' ';
    switch (request.kind) {
        case HandOverRequest::Kind::Use:
            return line + std::string(kUse) + request.profile + "\n";
        case HandOverRequest::Kind::Run:
            return line + std::string(kRun) + request.profile + "\n";
        case HandOverRequest::Kind::Check:
            return line + std::string(kCheck) + "\n";
        case HandOverRequest::Kind::Capture:
            return line + std::string(kCapture) +
                   (request.profile.empty() ? "" : " " + request.profile) + "\n";
        case HandOverRequest::Kind::Rename:
            return line + std::string(kRename) + request.profile + "=" + request.newName + "\n";
        case HandOverRequest::Kind::Delete:
            return line + std::string(kDelete) + request.profile + "\n";
        case HandOverRequest::Kind::Front:
            break;
    }
    return line + std::string(kFront) + "\n";
}

std::optional<HandOverRequest> DecodeRequest(std::string_view line) {
    if (line.find('\0') != std::string_view::npos || line.find('\n') != std::string_view::npos ||
        line.substr(0, kVersion.size()) != kVersion)
        return std::nullopt;
    line.remove_prefix(kVersion.size());
    HandOverRequest request;
    const std::size_t keysEnd = line.find(' ');
    if (keysEnd == std::string_view::npos)
        return std::nullopt;
    std::string_view keys = line.substr(0, keysEnd);
    line.remove_prefix(keysEnd + 1);
    while (true) {
        const std::size_t comma = keys.find(',');
        // With no comma left, substr up to npos is the whole rest, so the last key is checked here
        // too. An empty key fails the check, which refuses "KEY,,KEY" and a comma at the end.
        if (!IsKey(keys.substr(0, comma)))
            return std::nullopt;
        request.keys.emplace_back(keys.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        keys.remove_prefix(comma + 1);
    }
    if (request.keys.empty())
        return std::nullopt;
    // The kind is Front from the start, so nothing needs setting.
    if (line == kFront)
        return request;
    if (line == kCheck) {
        request.kind = HandOverRequest::Kind::Check;
        return request;
    }
    // Either the bare word or the word, a space and at least one character: "captures" and
    // "capture " with nothing after it match no form and are refused at the end.
    if (line.substr(0, kCapture.size()) == kCapture &&
        (line.size() == kCapture.size() ||
         (line[kCapture.size()] == ' ' && line.size() > kCapture.size() + 1))) {
        request.kind = HandOverRequest::Kind::Capture;
        if (line.size() > kCapture.size())
            request.profile = std::string(line.substr(kCapture.size() + 1));
        return request;
    }
    if (line.substr(0, kRename.size()) == kRename) {
        const std::string_view names = line.substr(kRename.size());
        // The first "=" splits: "a=b=c" renames "a" to "b=c". Neither side may be empty.
        const std::size_t eq = names.find('=');
        if (eq == 0 || eq == std::string_view::npos || eq + 1 == names.size())
            return std::nullopt;
        request.kind = HandOverRequest::Kind::Rename;
        request.profile = std::string(names.substr(0, eq));
        request.newName = std::string(names.substr(eq + 1));
        return request;
    }
    for (const auto& [prefix, kind] :
         {std::pair{kUse, HandOverRequest::Kind::Use}, std::pair{kRun, HandOverRequest::Kind::Run},
          std::pair{kDelete, HandOverRequest::Kind::Delete}}) {
        // The prefix holds its space, so the name is all that follows, further spaces included; an
        // empty name is refused.
        if (line.substr(0, prefix.size()) == prefix && line.size() > prefix.size()) {
            request.kind = kind;
            request.profile = std::string(line.substr(prefix.size()));
            return request;
        }
    }
    return std::nullopt;
}

std::string EncodeAnswer(const HandOverAnswer& answer) {
    if (answer.otherFile)
        return std::string(kOtherFile);
    // Through 32 unsigned bits a negative status needs no sign: -1 goes out as 4294967295, and
    // DecodeAnswer turns it back into -1.
    std::string bytes = std::to_string(static_cast<std::uint32_t>(answer.status)) + "\n";
    // The length counts bytes and comes first, so a piece may hold colons or line feeds: the path
    // "/a" becomes "P2:/a".
    for (const Message::Piece& piece : answer.message.Pieces())
        bytes += KindLetter(piece.kind) + std::to_string(piece.bytes.size()) + ":" + piece.bytes;
    return bytes;
}

std::optional<HandOverAnswer> DecodeAnswer(std::string_view bytes) {
    HandOverAnswer answer;
    if (bytes == kOtherFile) {
        answer.otherFile = true;
        return answer;
    }
    // A status as a Windows client may end with, up to 32 bits.
    const std::optional<std::uint64_t> status = ReadNumber(bytes, '\n');
    // Ten digits can still go up to 9999999999, beyond 32 bits.
    if (!status || *status > 0xffffffffu)
        return std::nullopt;
    answer.status = static_cast<int>(static_cast<std::uint32_t>(*status));
    while (!bytes.empty()) {
        const char kind = bytes.front();
        bytes.remove_prefix(1);
        const std::optional<std::uint64_t> length = ReadNumber(bytes, ':');
        // Checked before the bytes are taken: remove_prefix past the end is undefined. A piece
        // that was cut short ends here.
        if (!length || *length > bytes.size())
            return std::nullopt;
        const std::string_view text = bytes.substr(0, *length);
        bytes.remove_prefix(*length);
        if (kind == 'T')
            answer.message.Text(text);
        else if (kind == 'P')
            answer.message.Path(text);
        else if (kind == 'N')
            answer.message.Name(text);
        else
            return std::nullopt;
    }
    return answer;
}

std::string AddressKey(std::string_view identity) {
    // FNV-1a, 64 bits: two names per open window, so a collision is out of reach.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : identity) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key(16, '0');
    // Filled from the right, the lowest four bits first. Small hashes keep their leading zeros, so
    // the key has the 16 digits that IsKey asks for.
    for (int i = 15; i >= 0; --i, hash >>= 4) key[static_cast<std::size_t>(i)] = kHex[hash & 15];
    return key;
}

// One key in common is enough: after a save replaces the file the key of its folder and name still
// matches, and through another hard link the one of its number does.
bool MeansFile(const HandOverRequest& request, const std::vector<std::string>& own) {
    for (const std::string& key : request.keys)
        for (const std::string& mine : own)
            if (key == mine)
                return true;
    return false;
}

Message NoAnswer(const std::string& settingsFile) {
    return Message("The Brisko window open on ").Path(settingsFile).Text(" does not answer");
}

std::optional<HandOverAnswer> AnswerIn(std::string_view bytes, bool* taken) {
    const bool acknowledged = bytes.substr(0, kTaken.size()) == kTaken;
    // Set even when the rest cannot be read: an acknowledgement alone gives no answer but `taken`
    // true, which tells a request taken up from one not heard.
    if (taken)
        *taken = acknowledged;
    if (acknowledged)
        bytes.remove_prefix(kTaken.size());
    return DecodeAnswer(bytes);
}

// The order matters: the request must be readable before its keys are compared, and the file is
// compared before a check is answered, so that status 0 without the other-file mark confirms the
// file.
std::optional<HandOverAnswer> AnswerWithoutWindow(const std::optional<HandOverRequest>& request,
                                                  const std::string& settingsFile) {
    if (!request)
        return HandOverAnswer{2, Message("Brisko's window did not understand the request")};
    // The file as it is now: a save may have given it a new number since the claim.
    if (!MeansFile(*request, AddressesFor(settingsFile).keys))
        return HandOverAnswer{0, {}, true};
    if (request->kind == HandOverRequest::Kind::Check)
        return HandOverAnswer{};  // a start or another window asks which file this is
    // Front, Use, Run, Capture, Rename and Delete on this file are left to the window.
    return std::nullopt;
}

}  // namespace brisko
