#include <windows.h>

#include "base/wide_text.h"
#include "cli/terminal_text.h"

namespace brisko {

// The command line is read whole as UTF-8 (through the wide one), and the output is
// UTF-8, as on Linux; the file's names and values are Windows-1252.
std::string ForTerminal(std::string_view fileText) {
    if (fileText.empty())
        return {};
    const int size = static_cast<int>(fileText.size());
    std::wstring wide(fileText.size(), L'\0');
    const int n = MultiByteToWideChar(1252, 0, fileText.data(), size, wide.data(), size);
    wide.resize(static_cast<std::size_t>(n));
    return Utf8FromWide(wide);
}

std::optional<std::string> FromTerminal(std::string_view typed) {
    if (typed.empty())
        return std::string();
    const int size = static_cast<int>(typed.size());
    std::wstring wide(typed.size(), L'\0');
    const int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, typed.data(), size, wide.data(), size);
    if (n == 0)
        return std::nullopt;  // not UTF-8
    std::string bytes(static_cast<std::size_t>(n) * 2, '\0');
    BOOL lost = FALSE;
    const int m = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, wide.data(), n, bytes.data(),
                                      static_cast<int>(bytes.size()), nullptr, &lost);
    if (m == 0 || lost)
        return std::nullopt;  // a character the file cannot hold
    bytes.resize(static_cast<std::size_t>(m));
    return bytes;
}

}  // namespace brisko
