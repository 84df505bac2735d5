#include <windows.h>
#include <tlhelp32.h>

#include "base/wide_text.h"
#include "launcher/client_running.h"

namespace brisko {

namespace {

struct Handle {
    HANDLE h;
    ~Handle() {
        if (h && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()),
                                         full.data(), nullptr);
        if (n == 0)
            return path;
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

}  // namespace

bool ClientIsRunning(const std::string& executable) {
    const std::wstring wanted = FullPath(WideFromUtf8(executable));
    const Handle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)};
    if (snapshot.h == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot.h, &entry); more;
         more = Process32NextW(snapshot.h, &entry)) {
        if (entry.th32ProcessID == self || entry.th32ProcessID == 0)
            continue;
        const Handle process{
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID)};
        if (!process.h)
            continue;
        wchar_t image[32768];
        DWORD size = sizeof image / sizeof image[0];
        if (!QueryFullProcessImageNameW(process.h, 0, image, &size))
            continue;
        // Names as Windows compares them: without regard to letter case.
        if (CompareStringOrdinal(image, static_cast<int>(size), wanted.c_str(),
                                 static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

}  // namespace brisko
