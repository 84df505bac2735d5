#include <windows.h>

#include "base/wide_text.h"
#include "startup/file_number_win.h"
#include "startup/file_probe.h"
#include "startup/instance_channel.h"

namespace brisko {

namespace {

std::string UserName() {
    wchar_t name[256 + 1];
    DWORD size = 256 + 1;
    return GetUserNameW(name, &size) ? Utf8FromWide(name) : std::string();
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
    for (const std::string& name : addresses.names) {
        const std::string pipe = "\\\\.\\pipe\\" + name;
        HANDLE handle = INVALID_HANDLE_VALUE;
        for (int attempt = 0; attempt < 10; ++attempt) {
            handle = CreateFileA(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
            if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY)
                break;
            WaitNamedPipeA(pipe.c_str(), 500);  // every instance busy: wait for a free one
        }
        if (handle == INVALID_HANDLE_VALUE)
            continue;  // no window listens there
        const std::string bytes = EncodeRequest(forThisFile);
        DWORD written = 0;
        bool sent =
            WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
        std::string answer;
        char buffer[4096];
        DWORD read = 0;
        while (sent && answer.size() <= kMaxAnswerBytes &&
               ReadFile(handle, buffer, sizeof buffer, &read, nullptr) && read > 0)
            answer.append(buffer, read);
        CloseHandle(handle);
        std::optional<HandOverAnswer> decoded = DecodeAnswer(answer);
        if (decoded && decoded->otherFile)
            continue;
        if (!decoded)
            throw BriskoError(Message("The Brisko window open on ")
                                  .Path(settingsFile)
                                  .Text(" ended before it answered"));
        return decoded;
    }
    return std::nullopt;
}

}  // namespace brisko
