/*
 * Opens a path just long enough to read its volume serial number and file index, and joins the two
 * as text.
 */
#include "startup/file_number_win.h"

namespace brisko {

std::string FileNumber(const std::wstring& path, DWORD flags) {
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known)
        return {};
    // The index comes in two halves: high 1 and low 5 make 4294967301.
    return std::to_string(info.dwVolumeSerialNumber) + "-" +
           std::to_string((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                          info.nFileIndexLow);
}

}  // namespace brisko
