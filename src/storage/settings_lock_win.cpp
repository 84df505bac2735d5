// On Windows the lock is a named mutex of the session, named after the file's full path
// without regard to letter case: the system gives it up when its process ends, and it
// leaves nothing in the file system.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>

#include "base/wide_text.h"
#include "storage/settings_lock.h"

namespace brisko {

namespace {

std::wstring MutexName(const std::string& path) {
    std::wstring wide = WideFromUtf8(path);
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), 32768, full.data(), nullptr);
    if (length > 0 && length < 32768)
        wide.assign(full.data(), length);
    ToUpperCase(wide);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: the name must stay short
    for (const wchar_t unit : wide) {
        hash = (hash ^ static_cast<std::uint16_t>(unit)) * 1099511628211ull;
    }
    wchar_t name[64];
    swprintf(name, 64, L"Local\\Brisko-settings-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

}  // namespace

std::optional<LockHandles> TryLockSettingsFile(const std::string& path) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(path).c_str());
    if (mutex == nullptr)
        return LockHandles{};
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_TIMEOUT) {
        CloseHandle(mutex);
        return std::nullopt;
    }
    // Abandoned: its last holder ended without giving it up, and now it is ours.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return LockHandles{};
    }
    return LockHandles{reinterpret_cast<std::intptr_t>(mutex), -1, {}};
}

void UnlockSettingsFile(const LockHandles& held) {
    if (held.first == -1)
        return;
    HANDLE mutex = reinterpret_cast<HANDLE>(held.first);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

}  // namespace brisko
