/*
 * Makes a client's start command: the folder and the paths are made absolute here, and the
 * system's own half fills in the rest or refuses.
 */
#include "launcher/client_command.h"

#include "launcher/client_command_parts.h"
#include "launcher/launch_error.h"
#include "startup/file_probe.h"

namespace brisko {

ClientCommand MakeClientCommand(const std::string& executable, const std::string& argument,
                                const std::string& directory) {
    ClientCommand command;
    command.executable = executable;
    command.directory = AbsolutePath(directory);
    // Without this check a missing folder would, on POSIX, fail the start itself with an error
    // that reads as a missing program.
    if (!DirectoryExists(command.directory))
        throw LaunchError(executable, Message("its mail folder ").Path(directory).Text(" is gone"));
    CompleteClientCommand(command, AbsolutePath(executable), AbsolutePath(argument));
    return command;
}

}  // namespace brisko
