#include "cli/terminal_text.h"

#include "base/byte_words.h"
#include "base/windows1252.h"
#include "cli/terminal_escape.h"

namespace brisko {

namespace {

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The character that starts at `i`, in strict UTF-8: no overlong form, no surrogate,
// nothing beyond U+10FFFF; nothing for bytes that are not UTF-8. `length` is its size.
std::optional<char32_t> DecodeAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t u = 0;
    char32_t least = 0;
    if (b < 0x80) {
        length = 1;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2, u = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, u = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, u = b & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + length > text.size())
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(c))
            return std::nullopt;
        u = u << 6 | (c & 0x3F);
    }
    if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return std::nullopt;
    return u;
}

void AppendUtf8(std::string& out, char16_t u) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

}  // namespace

std::string ForTerminal(std::string_view fileText) {
    std::string utf8;
    utf8.reserve(fileText.size());
    AppendForTerminal(utf8, fileText);
    return utf8;
}

void AppendForTerminal(std::string& utf8, std::string_view fileText) {
    auto plain = [](unsigned char b) { return b >= 0x20 && b < 0x7F && b != '\\'; };
    // The bytes of a word that do not go over as they are.
    auto notPlain = [](std::uint64_t word) {
        namespace words = byte_words;
        return (word & words::kHighBits) | words::SmallBelow(word, 0x20) |
               words::Equal(word, 0x7F) | words::Equal(word, '\\');
    };
    for (std::size_t i = 0; i < fileText.size();) {
        // The common case, a run of printable ASCII, goes over as it is, at once; it is
        // looked for eight bytes at a time.
        std::size_t end = i;
        if constexpr (byte_words::kUsable) {
            for (; end + 8 <= fileText.size(); end += 8) {
                if (const std::uint64_t stop = notPlain(byte_words::Load(fileText.data() + end))) {
                    end += byte_words::First(stop);
                    break;
                }
            }
        }
        while (end < fileText.size() && plain(static_cast<unsigned char>(fileText[end]))) ++end;
        utf8.append(fileText.substr(i, end - i));
        if (end == fileText.size())
            break;
        const auto b = static_cast<unsigned char>(fileText[end]);
        if (!AppendEscaped(utf8, b))
            AppendUtf8(utf8, FromWindows1252Byte(b));
        i = end + 1;
    }
}

bool IsTerminalText(std::string_view typed) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < typed.size(); i += length)
        if (!DecodeAt(typed, i, length))
            return false;
    return true;
}

std::optional<std::string> FromTerminal(std::string_view typed) {
    std::string bytes;
    std::size_t length = 0;
    for (std::size_t i = 0; i < typed.size(); i += length) {
        const std::optional<char32_t> u = DecodeAt(typed, i, length);
        if (!u)
            return std::nullopt;  // not UTF-8
        const std::optional<char> byte =
            *u < 0x10000 ? ToWindows1252Byte(static_cast<char16_t>(*u)) : std::nullopt;
        if (!byte)
            return std::nullopt;  // beyond what Windows-1252 can hold
        bytes.push_back(*byte);
    }
    return bytes;
}

}  // namespace brisko
