#include <windows.h>

#include "base/windows_error.h"
#include "launcher/client_command.h"
#include "launcher/launch_error.h"
#include "startup/file_probe.h"

namespace brisko {

namespace {

// A path made absolute against our own current folder, which the client does not share:
// it starts in the mail folder. A closing separator stays.
std::string Absolute(const std::string& path) {
    std::string full(MAX_PATH, '\0');
    DWORD n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n > full.size()) {
        full.resize(n);
        n = GetFullPathNameA(path.c_str(), n, full.data(), nullptr);
    }
    if (n == 0)
        return path;
    full.resize(n);
    return full;
}

}  // namespace

ClientCommand MakeClientCommand(const std::string& executable, const std::string& argument,
                                const std::string& directory) {
    ClientCommand command;
    command.executable = executable;
    command.directory = Absolute(directory);
    if (!DirectoryExists(command.directory))
        throw LaunchError(executable, Message("its mail folder ").Path(directory).Text(" is gone"));
    command.program = Absolute(executable);
    // The executable in quotes, so that the client reads its own name whole even with the
    // blanks of "Program Files" in it; then one blank and the argument as it is.
    command.commandLine = "\"" + command.program + "\" " + Absolute(argument);
    return command;
}

}  // namespace brisko
