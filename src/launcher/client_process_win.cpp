#include "launcher/client_process.h"

#include <windows.h>

#include <vector>

namespace brisko {

ClientLauncher::~ClientLauncher() {
    for (auto& [id, child] : children_)
        if (child.handle)
            CloseHandle(child.handle);
}

bool ClientLauncher::Start(const std::string& executable, const std::string& argument,
                           const std::string& directory, ClientProcessInfo& info) {
    info = ClientProcessInfo{};
    STARTUPINFOA startupInfo{};  // the client chooses where and how its window shows
    startupInfo.cb = sizeof startupInfo;
    PROCESS_INFORMATION process{};
    // The executable also goes alone as the program to start, so that blanks in its path
    // never make another file run; the command line is the two texts as they are.
    std::string commandLine = executable + " " + argument;
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    if (!CreateProcessA(executable.c_str(), buffer.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr,
                        directory.c_str(), &startupInfo, &process))
        return false;
    CloseHandle(process.hThread);
    Child child;
    child.handle = process.hProcess;
    children_[process.dwProcessId] = child;
    info.processId = process.dwProcessId;
    info.processHandle = process.hProcess;
    return true;
}

bool ClientLauncher::Reap(std::int64_t processId) {
    const auto it = children_.find(processId);
    if (it == children_.end())
        return false;
    DWORD code = 0;
    if (!GetExitCodeProcess(it->second.handle, &code) || code == STILL_ACTIVE)
        return false;
    it->second.ended = true;
    it->second.exitCode = code;
    return true;
}

bool ClientLauncher::ReadStatus(const ClientProcessInfo& info, std::uint32_t& exitCode) {
    const auto it = children_.find(info.processId);
    if (info.processId == 0 || it == children_.end())
        return false;
    DWORD code = 0;
    if (!GetExitCodeProcess(it->second.handle, &code))
        return false;
    exitCode = code;
    return true;
}

// No descriptor on Windows: the window falls back to looking at the status now and then.
int ClientLauncher::ExitDescriptor(const ClientProcessInfo&) const {
    return -1;
}

}  // namespace brisko
