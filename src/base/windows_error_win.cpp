/*
 * Turns Windows error codes into message text or into errno values, each with a fallback for codes
 * it has no answer for.
 */
#include <windows.h>

#include <cerrno>

#include "base/wide_text.h"
#include "base/windows_error.h"

namespace brisko {

std::string WindowsErrorText(unsigned long code) {
    wchar_t buffer[512] = {};
    // No arguments are passed for inserts, so they must be ignored: a placeholder such as %1 stays
    // in the text as it is.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, buffer, 512, nullptr);
    // When the call fails n is 0, so the text is empty and the code's number is shown instead, as
    // in "error 1234".
    std::string text = Utf8FromWide(std::wstring_view(buffer, n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' ||
                             text.back() == ' '))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}

int ErrnoOf(unsigned long code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EBUSY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        default:
            return EIO;
    }
}

}  // namespace brisko
