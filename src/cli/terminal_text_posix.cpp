/*
 * Turns settings text from Windows-1252 into UTF-8 and back, one character at a time, with
 * base/windows1252.h mapping the single bytes and the UTF-8 packing done by hand here.
 */
#include "base/windows1252.h"
#include "cli/terminal_text.h"

namespace brisko {

std::string ForTerminal(std::string_view fileText) {
    std::string utf8;
    for (const char c : fileText) {
        const char16_t u = FromWindows1252Byte(static_cast<unsigned char>(c));
        if (u < 0x80) {
            utf8.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (u >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            // One UTF-16 unit needs three bytes at most, so there is no four-byte form. The euro
            // sign, U+20AC, becomes E2 82 AC.
            utf8.push_back(static_cast<char>(0xE0 | (u >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return utf8;
}

std::optional<std::string> FromTerminal(std::string_view typed) {
    std::string bytes;
    for (std::size_t i = 0; i < typed.size();) {
        // A sequence cut off by the end of the text fails the length checks below and gives
        // nothing.
        const auto b = static_cast<unsigned char>(typed[i]);
        char32_t u = 0;
        std::size_t length = 1;
        if (b < 0x80) {
            u = b;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < typed.size()) {
            u = (b & 0x1F) << 6 | (static_cast<unsigned char>(typed[i + 1]) & 0x3F);
            length = 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < typed.size()) {
            u = (b & 0x0F) << 12 | (static_cast<unsigned char>(typed[i + 1]) & 0x3F) << 6 |
                (static_cast<unsigned char>(typed[i + 2]) & 0x3F);
            length = 3;
        } else {
            return std::nullopt;  // not UTF-8, or beyond what Windows-1252 could hold
        }
        const std::optional<char> byte = u < 0x10000 ? ToWindows1252Byte(static_cast<char16_t>(u))
                                                     : std::nullopt;
        // One character without a byte refuses the whole text, so a caller gets no shortened name.
        if (!byte)
            return std::nullopt;
        bytes.push_back(*byte);
        i += length;
    }
    return bytes;
}

}  // namespace brisko
