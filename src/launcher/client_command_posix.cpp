#include <unistd.h>

#include <cerrno>
#include <vector>

#include "launcher/client_command_parts.h"
#include "launcher/client_paths.h"
#include "launcher/launch_error.h"
#include "launcher/windows_image.h"
#include "launcher/wine.h"

namespace brisko {

// "." steps and repeated separators go, too.
std::string AbsolutePath(const std::string& path) {
    std::string joined = path;
    if (path.empty() || path.front() != '/') {
        std::vector<char> cwd(4096);
        // getcwd fails with ERANGE while the buffer is too small, so it is doubled until the
        // folder fits. On another error the path goes back as it came, still relative.
        while (!::getcwd(cwd.data(), cwd.size())) {
            if (errno != ERANGE)
                return path;
            cwd.resize(cwd.size() * 2);
        }
        joined = std::string(cwd.data()) + "/" + path;
    }
    std::string clean;
    std::size_t i = 0;
    while (i < joined.size()) {
        const std::size_t end = std::min(joined.find('/', i), joined.size());
        const std::string_view part = std::string_view(joined).substr(i, end - i);
        // A ".." step stays: past a symbolic link, cutting it out of the text could name another
        // folder. From /home/u, "./a//b/" becomes "/home/u/a/b/".
        if (!part.empty() && part != ".")
            clean.append("/").append(part);
        i = end + 1;
    }
    // The root leaves nothing in `clean` and gets its one separator here.
    if (clean.empty() || joined.back() == '/')
        clean.push_back('/');
    return clean;
}

void CompleteClientCommand(ClientCommand& command, const std::string& program,
                           const std::string& absoluteArgument) {
    const std::string& executable = command.executable;
    const std::optional<WindowsMachine> machine = WindowsImageMachine(program);
    if (!machine) {
        command.program = program;
        command.arguments = {program, absoluteArgument};
        return;
    }
    const WineSetting wine = WineSetting::FromEnvironment();
    const std::string wineCommand = FindWineCommand(wine);
    if (wineCommand.empty()) {
        // What runs the client is not there: as for a client that is not there, 127; a
        // file that WINE names but that cannot be run is there, 126.
        if (!wine.wine.empty() && wine.wine.find('/') != std::string::npos &&
            ::access(wine.wine.c_str(), F_OK) == 0)
            throw LaunchError(executable, Message("it is a Windows program, and the Wine "
                                                  "command that WINE names, ")
                                              .Path(wine.wine)
                                              .Text(", is not a program"));
        if (!wine.wine.empty())
            throw LaunchError(executable,
                              Message("it is a Windows program, and the Wine "
                                      "command that WINE names, ")
                                  .Path(wine.wine)
                                  .Text(", was not found"),
                              true);
        throw LaunchError(executable,
                          Message("it is a Windows program, and Wine was not found. Install "
                                  "Wine (the wine package) or name its command in the WINE "
                                  "environment variable"),
                          true);
    }
    if (*machine == WindowsMachine::I386 && WineLacks32BitPart(wineCommand))
        throw LaunchError(executable,
                          Message("it is a 32-bit Windows program, and the 32-bit part of Wine "
                                  "is not installed. Add it with: sudo dpkg --add-architecture "
                                  "i386 && sudo apt update && sudo apt install wine32:i386"));
    const std::string prefix = ClientPrefix(wine, program);
    auto windowsPath = [&](const std::string& path) {
        const std::optional<DrivePath> drive = DrivePathIn(prefix, path);
        if (!drive)
            throw LaunchError(
                executable,
                Message("no drive of the Wine prefix ").Path(prefix).Text(" reaches ").Path(path));
        if (const std::optional<char> c = UnfitForWindows(*drive))
            throw LaunchError(
                executable,
                Message("it is a Windows program and ").Append(UnfitPathMessage(path, *c)));
        return *WindowsPathIn(prefix, path);
    };
    windowsPath(program);
    windowsPath(command.directory);
    const std::string windowsArgument = windowsPath(absoluteArgument);
    if (prefix == PrefixHolding(program))
        command.environment = {"WINEPREFIX=" + prefix};
    command.program = wineCommand;
    command.arguments = {wineCommand, program, windowsArgument};
    command.ownStreams = true;
}

}  // namespace brisko
