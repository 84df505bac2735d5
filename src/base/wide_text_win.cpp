/*
 * Converts text between UTF-8 and UTF-16, measuring the result before filling it, and changes
 * letter case in place.
 */
#include <windows.h>

#include "base/wide_text.h"

namespace brisko {

std::wstring WideFromUtf8(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // Given no buffer, the call only counts: "ü" is two bytes in, one unit out. The explicit size
    // keeps a closing null out of the count.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
    // The system call fails on a length of zero, so empty text returns first.
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

namespace {

// `how` must be the upper-case or lower-case mapping: only these let source and target be the same
// buffer.
void MapCase(std::wstring& text, DWORD how) {
    if (!text.empty())
        LCMapStringEx(LOCALE_NAME_INVARIANT, how, text.data(), static_cast<int>(text.size()),
                      text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
}

}  // namespace

void ToUpperCase(std::wstring& text) {
    MapCase(text, LCMAP_UPPERCASE);
}

void ToLowerCase(std::wstring& text) {
    MapCase(text, LCMAP_LOWERCASE);
}

}  // namespace brisko
