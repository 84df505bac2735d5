#include "launcher/client_paths.h"

#include "launcher/client_command_parts.h"
#include "launcher/windows_image.h"
#include "launcher/wine.h"

namespace brisko {

bool CheckClientPaths(const StartPaths& paths, const std::function<void(const Message&)>& report) {
    const std::string program = AbsolutePath(paths.clientExePath);
    if (!WindowsImageMachine(program))
        return true;  // a program of this system takes any name
    const std::string prefix = ClientPrefix(WineSetting::FromEnvironment(), program);
    bool good = true;
    for (const std::string* path : {&paths.clientExePath, &paths.clientIniPath, &paths.mailDir}) {
        // A path that no drive reaches is said at the launch, which cannot go ahead then.
        const std::optional<DrivePath> drive = DrivePathIn(prefix, AbsolutePath(*path));
        if (!drive)
            continue;
        if (const std::optional<char> c = UnfitForWindows(*drive)) {
            report(Message("The mail client is a Windows program and ")
                       .Append(UnfitPathMessage(*path, *c)));
            good = false;
        }
    }
    return good;
}

}  // namespace brisko
