#include <windows.h>

#include "base/wide_text.h"
#include "startup/file_number_win.h"
#include "startup/file_probe.h"
#include "startup/instance_channel.h"

namespace brisko {

namespace {

// The most windows a user has open at once that a start can find by their own pipes.
constexpr int kWindowPipes = 32;

// GetUserNameW is advapi32's: looked up when first asked for, so that the command line's
// starts that hand nothing over (--version, --list) do not load that library as well.
std::string UserName() {
    using GetUserNameFunction = BOOL(WINAPI*)(LPWSTR, LPDWORD);
    const HMODULE advapi = LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const auto getUserName = advapi ? reinterpret_cast<GetUserNameFunction>(reinterpret_cast<void*>(
                                          GetProcAddress(advapi, "GetUserNameW")))
                                    : nullptr;
    wchar_t name[256 + 1];
    DWORD size = 256 + 1;
    return getUserName && getUserName(name, &size) ? Utf8FromWide(name) : std::string();
}

// Sends `request` on the pipe `name` and gives what came back before the window closed the
// connection; nothing when no window listens there.
std::optional<std::string> Exchange(const std::string& name, const HandOverRequest& request) {
    const std::string pipe = "\\\\.\\pipe\\" + name;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 10; ++attempt) {
        handle = CreateFileA(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY)
            break;
        WaitNamedPipeA(pipe.c_str(), 500);  // every instance busy: wait for a free one
    }
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::string bytes = EncodeRequest(request);
    DWORD written = 0;
    const bool sent =
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    std::string answer;
    char buffer[4096];
    DWORD read = 0;
    while (sent && answer.size() <= kMaxAnswerBytes &&
           ReadFile(handle, buffer, sizeof buffer, &read, nullptr) && read > 0)
        answer.append(buffer, read);
    CloseHandle(handle);
    return answer;
}

}  // namespace

// Pipe names are one space for the whole machine: the user's name is part of the key, and
// each pipe admits its own user only.
InstanceAddresses AddressesFor(const std::string& settingsFile) {
    InstanceAddresses addresses;
    const std::string user = UserName();
    const std::string place = FileIdentity(settingsFile);
    const std::string number = FileNumber(WideFromUtf8(settingsFile), 0);
    for (const std::string& identity :
         {place.empty() ? "" : "place:" + place, number.empty() ? "" : "file:" + number}) {
        if (identity.empty())
            continue;
        addresses.keys.push_back(AddressKey(user + "|" + identity));
        addresses.names.push_back("brisko-" + addresses.keys.back());
    }
    for (int i = 0; i < kWindowPipes; ++i)
        addresses.windows.push_back("brisko-" + AddressKey(user) + "-window-" + std::to_string(i));
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n > 0 && n < MAX_PATH + 1)
        addresses.claimLock =
            Utf8FromWide(std::wstring_view(temp, n)) + "brisko-" + AddressKey(user) + "-claim.lock";
    return addresses;
}

std::optional<HandOverAnswer> HandOver(const std::string& settingsFile,
                                       const HandOverRequest& request) {
    const InstanceAddresses addresses = AddressesFor(settingsFile);
    HandOverRequest forThisFile = request;
    forThisFile.keys = addresses.keys;
    // The answer of a window on this file; nothing when none listens on `name`, or one on
    // another file.
    const auto ask = [&](const std::string& name,
                         const HandOverRequest& what) -> std::optional<HandOverAnswer> {
        const std::optional<std::string> answer = Exchange(name, what);
        if (!answer)
            return std::nullopt;
        std::optional<HandOverAnswer> decoded = DecodeAnswer(*answer);
        if (!decoded)
            throw BriskoError(Message("The Brisko window open on ")
                                  .Path(settingsFile)
                                  .Text(" ended before it answered"));
        if (decoded->otherFile)
            return std::nullopt;
        return decoded;
    };
    for (const std::string& name : addresses.names)
        if (std::optional<HandOverAnswer> answer = ask(name, forThisFile))
            return answer;
    // No window under the file's names: one may be on it still under its old number. Each
    // window is asked only whether it is on this file (one that ends meanwhile has been
    // handed nothing), and the request goes to the one that is.
    HandOverRequest check = forThisFile;
    check.kind = HandOverRequest::Kind::Check;
    for (const std::string& window : addresses.windows) {
        const std::optional<std::string> answer = Exchange(window, check);
        const std::optional<HandOverAnswer> decoded = answer ? DecodeAnswer(*answer) : std::nullopt;
        if (decoded && !decoded->otherFile)
            return ask(window, forThisFile);
    }
    return std::nullopt;
}

}  // namespace brisko
