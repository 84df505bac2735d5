#include "launcher/detached_start.h"

#include <windows.h>

#include "base/wide_text.h"
#include "base/windows_error.h"
#include "launcher/launch_error.h"
#include "startup/command_line.h"

namespace brisko {

void StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = QuotedWord(program);
    for (const std::string& argument : arguments) line += " " + QuotedWord(argument);
    std::wstring wideLine = WideFromUtf8(line);  // CreateProcessW writes to it
    const std::wstring wideProgram = WideFromUtf8(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(wideProgram.c_str(), wideLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        const DWORD error = GetLastError();
        throw LaunchError(program, Message(WindowsErrorText(error)),
                          error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace brisko
