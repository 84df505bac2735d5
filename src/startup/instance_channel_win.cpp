// The command line's side of the channel on Windows, and what the claim shares with it:
// the pipes' names, asking a window on one, the turn of the claims.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "base/wide_text.h"
#include "startup/file_number_win.h"
#include "startup/file_probe.h"
#include "startup/instance_win.h"

namespace brisko {

namespace {

using Clock = std::chrono::steady_clock;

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

DWORD WaitMs(int timeoutMs) {
    return timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
}

}  // namespace

long long TransferOnPipe(HANDLE handle, bool write, void* data, DWORD size, int timeoutMs,
                         bool& timedOut) {
    OVERLAPPED io{};
    io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!io.hEvent)
        return -1;
    const BOOL started = write ? WriteFile(handle, data, size, nullptr, &io)
                               : ReadFile(handle, data, size, nullptr, &io);
    DWORD moved = 0;
    long long result = -1;
    if (started || GetLastError() == ERROR_IO_PENDING) {
        if (WaitForSingleObject(io.hEvent, WaitMs(timeoutMs)) != WAIT_OBJECT_0) {
            CancelIoEx(handle, &io);
            // What completed as it was cancelled still counts.
            timedOut = !GetOverlappedResult(handle, &io, &moved, TRUE);
            if (!timedOut)
                result = moved;
        } else if (GetOverlappedResult(handle, &io, &moved, FALSE)) {
            result = moved;
        }
    }
    CloseHandle(io.hEvent);
    return result;
}

PipeExchange ExchangeOnPipe(const std::string& name, const HandOverRequest& request,
                            int timeoutMs) {
    PipeExchange exchange;
    const std::wstring pipe = L"\\\\.\\pipe\\" + WideFromUtf8(name);
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 10; ++attempt) {
        handle = CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY)
            break;
        WaitNamedPipeW(pipe.c_str(), 500);  // every instance busy: wait for a free one
    }
    if (handle == INVALID_HANDLE_VALUE) {
        // A window that has taken nobody in all that time does not answer.
        exchange.reached = exchange.timedOut = GetLastError() == ERROR_PIPE_BUSY;
        return exchange;
    }
    exchange.reached = true;
    std::string bytes = EncodeRequest(request);
    const bool sent =
        TransferOnPipe(handle, true, bytes.data(), static_cast<DWORD>(bytes.size()), timeoutMs,
                       exchange.timedOut) == static_cast<long long>(bytes.size());
    // Until the window's first reply, `timeoutMs`; once it has acknowledged a run, none:
    // the client may run for hours, and a window that ends closes the connection.
    std::optional<Clock::time_point> deadline;
    if (timeoutMs >= 0)
        deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool acknowledged = false;
    char buffer[4096];
    while (sent && exchange.bytes.size() <= kTaken.size() + kMaxAnswerBytes) {
        if (!acknowledged && exchange.bytes.substr(0, kTaken.size()) == kTaken) {
            acknowledged = true;
            deadline.reset();
            if (request.kind != HandOverRequest::Kind::Run)
                deadline = Clock::now() + std::chrono::milliseconds(kUseAnswerMs);
        }
        int left = -1;
        if (deadline)
            left = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now())
                       .count()));
        const long long n =
            TransferOnPipe(handle, false, buffer, sizeof buffer, left, exchange.timedOut);
        if (n <= 0)
            break;
        exchange.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    CloseHandle(handle);
    return exchange;
}

ClaimTurn TakeClaimTurn(const std::string& path, int waitMs) {
    const std::wstring file = WideFromUtf8(path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (true) {
        // DELETE_ON_CLOSE: a holder that dies leaves nothing behind.
        HANDLE turn = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (turn != INVALID_HANDLE_VALUE)
            return ClaimTurn(turn);
        // A file that nobody holds open any more (left by another kind of lock) is gone
        // once deleted; one that is held stays.
        if (GetLastError() == ERROR_FILE_EXISTS && DeleteFileW(file.c_str()))
            continue;
        if (std::chrono::steady_clock::now() > deadline)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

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
    // another file. A window that ends closes the connection, and that ends the wait.
    const auto ask = [&](const std::string& name) -> std::optional<HandOverAnswer> {
        const PipeExchange exchange = ExchangeOnPipe(name, forThisFile, kAnswerMs);
        if (!exchange.reached)
            return std::nullopt;
        if (exchange.timedOut)
            return HandOverAnswer{1, NoAnswer(settingsFile)};
        std::optional<HandOverAnswer> decoded = AnswerIn(exchange.bytes);
        if (!decoded)
            throw BriskoError(Message("The Brisko window open on ")
                                  .Path(settingsFile)
                                  .Text(" ended before it answered"));
        if (decoded->otherFile)
            return std::nullopt;
        return decoded;
    };
    for (const std::string& name : addresses.names)
        if (std::optional<HandOverAnswer> answer = ask(name))
            return answer;
    // No window under the file's names: one may be on it still under its old number. Each
    // window is asked only whether it is on this file (one that ends meanwhile has been
    // handed nothing, one that does not answer may be on any file), and the request goes
    // to the one that is.
    HandOverRequest check = forThisFile;
    check.kind = HandOverRequest::Kind::Check;
    for (const std::string& window : addresses.windows) {
        const PipeExchange exchange = ExchangeOnPipe(window, check, kAnswerMs);
        const std::optional<HandOverAnswer> decoded =
            exchange.reached && !exchange.timedOut ? DecodeAnswer(exchange.bytes) : std::nullopt;
        if (decoded && !decoded->otherFile)
            return ask(window);
    }
    return std::nullopt;
}

}  // namespace brisko
