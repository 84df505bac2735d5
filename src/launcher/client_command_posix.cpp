#include "launcher/client_command.h"

#include <unistd.h>

#include <cerrno>

#include "launcher/launch_error.h"
#include "launcher/windows_image.h"
#include "launcher/wine.h"
#include "startup/file_probe.h"

namespace brisko {

namespace {

// A path made absolute against our own current folder, which the client does not share:
// it starts in the mail folder. "." steps and repeated separators go; a closing "/" stays.
std::string Absolute(const std::string& path) {
    std::string joined = path;
    if (path.empty() || path.front() != '/') {
        std::vector<char> cwd(4096);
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
        if (!part.empty() && part != ".")
            clean.append("/").append(part);
        i = end + 1;
    }
    if (clean.empty() || joined.back() == '/')
        clean.push_back('/');
    return clean;
}

}  // namespace

ClientCommand MakeClientCommand(const std::string& executable, const std::string& argument,
                                const std::string& directory) {
    ClientCommand command;
    command.executable = executable;
    command.directory = Absolute(directory);
    if (!DirectoryExists(command.directory))
        throw LaunchError(executable, Message("its mail folder ").Path(directory).Text(" is gone"));
    const std::string program = Absolute(executable);
    const std::string absoluteArgument = Absolute(argument);

    const std::optional<WindowsMachine> machine = WindowsImageMachine(program);
    if (!machine) {
        command.program = program;
        command.arguments = {program, absoluteArgument};
        return command;
    }
    const WineSetting wine = WineSetting::FromEnvironment();
    const std::string wineCommand = FindWineCommand(wine);
    if (wineCommand.empty()) {
        if (!wine.wine.empty())
            throw LaunchError(executable, Message("it is a Windows program, and the Wine "
                                                  "command that WINE names, ")
                                              .Path(wine.wine)
                                              .Text(", was not found"));
        throw LaunchError(executable,
                          Message("it is a Windows program, and Wine was not found. Install "
                                  "Wine (the wine package) or name its command in the WINE "
                                  "environment variable"));
    }
    if (*machine == WindowsMachine::I386 && WineLacks32BitPart(wineCommand))
        throw LaunchError(executable,
                          Message("it is a 32-bit Windows program, and the 32-bit part of Wine "
                                  "is not installed. Add it with: sudo dpkg --add-architecture "
                                  "i386 && sudo apt update && sudo apt install wine32:i386"));
    const std::string prefix = WinePrefix(wine);
    const std::optional<std::string> windowsArgument = WindowsPathIn(prefix, absoluteArgument);
    if (!windowsArgument)
        throw LaunchError(executable, Message("no drive of the Wine prefix ")
                                          .Path(prefix)
                                          .Text(" reaches ")
                                          .Path(absoluteArgument));
    command.program = wineCommand;
    command.arguments = {wineCommand, program, *windowsArgument};
    command.ownStreams = true;
    return command;
}

}  // namespace brisko
