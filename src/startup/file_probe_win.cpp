#include <windows.h>

#include "startup/file_probe.h"

namespace brisko {

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool DirectoryExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows file names ignore letter case already.
std::string FindNameIgnoringCase(const std::string&, const std::string& name) {
    return name;
}

std::string FileIdentity(const std::string& path) {
    char full[MAX_PATH * 2];
    char* name = nullptr;
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, &name);
    if (n == 0 || n >= sizeof full || !name || !FileExists(path))
        return {};
    std::string fileName = name;
    *name = '\0';  // `full` is the folder now
    HANDLE folder = CreateFileA(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(folder, &info);
    CloseHandle(folder);
    if (!known)
        return {};
    CharLowerBuffA(fileName.data(), static_cast<DWORD>(fileName.size()));  // names ignore case
    return std::to_string(info.dwVolumeSerialNumber) + "-" +
           std::to_string((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                          info.nFileIndexLow) +
           "\\" + fileName;
}

// Windows has the program's path at hand, links and all.
std::string OwnExecutablePath(const char*) {
    std::string path(MAX_PATH, '\0');
    while (true) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);  // cut short: a longer buffer
    }
}

}  // namespace brisko
