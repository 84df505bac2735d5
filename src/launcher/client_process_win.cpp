#include "launcher/client_process.h"

#include <windows.h>

#include <vector>

#include "base/wide_text.h"
#include "base/windows_error.h"
#include "launcher/launch_error.h"

namespace brisko {

ClientLauncher::~ClientLauncher() {
    // Clients still running keep running; we only let go of our handles.
    for (auto& [id, child] : children_)
        if (child.handle)
            CloseHandle(child.handle);
}

void ClientLauncher::Start(const ClientCommand& command, ClientProcessInfo& info) {
    info = ClientProcessInfo{};
    // The record as the client has always been started with: its own size, no title, no
    // flags, so that the client itself chooses where and how its window shows.
    STARTUPINFOW startupInfo{};
    startupInfo.cb = sizeof startupInfo;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = WideFromUtf8(command.commandLine);  // CreateProcessW writes to it
    const std::wstring program = WideFromUtf8(command.program);
    const std::wstring directory = WideFromUtf8(command.directory);
    // The executable also goes alone as the program to start, so that blanks in its path
    // never make another file run. No handle of ours is inherited.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr,
                        directory.c_str(), &startupInfo, &process)) {
        const DWORD error = GetLastError();
        throw LaunchError(command.executable, Message(WindowsErrorText(error)),
                          error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
    }
    CloseHandle(process.hThread);
    Child child;
    child.handle = process.hProcess;
    children_[process.dwProcessId] = child;
    info.processId = process.dwProcessId;
    info.processHandle = process.hProcess;
}

bool ClientLauncher::Reap(std::int64_t processId) {
    const auto it = children_.find(processId);
    if (it == children_.end())
        return false;
    Child& child = it->second;
    if (child.ended)
        return true;
    // Ended is what the handle says, not the status: a client may end with 259 too.
    if (WaitForSingleObject(child.handle, 0) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    if (!GetExitCodeProcess(child.handle, &code))
        return false;
    child.ended = true;
    child.exitCode = code;
    return true;
}

ClientStatus ClientLauncher::WaitForEnd(const ClientProcessInfo& info) {
    const auto it = children_.find(info.processId);
    if (it == children_.end())
        return {};
    WaitForSingleObject(it->second.handle, INFINITE);
    Reap(info.processId);
    return ClientStatus{false, it->second.exitCode};
}

// No descriptor on Windows: the window waits on the process handle.
int ClientLauncher::ExitDescriptor(const ClientProcessInfo&) const {
    return -1;
}

}  // namespace brisko
