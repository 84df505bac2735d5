#pragma once

#include <string>
#include <vector>

namespace brisko {

// How one mail client is started: the program, what it is given, and where it runs.
struct ClientCommand {
    std::string executable;  // the client's executable, as Brisko was told it
    std::string program;     // the file that is run: the executable, or Wine for it
    // POSIX: the arguments, the program's own name first. Every path among them is
    // absolute, in the form the client opens: native, or a Windows path for a Windows
    // program run through Wine.
    std::vector<std::string> arguments;
    // Windows: the command line.
    std::string commandLine;
    std::string directory;  // the working folder: the mail folder
    // POSIX: variables set for the client over our environment ("NAME=value"): the Wine
    // prefix that a Windows client lies in.
    std::vector<std::string> environment;
    // Whether the client's standard streams are /dev/null rather than ours: for Wine,
    // whose server would hold ours for seconds after the client has gone.
    bool ownStreams = false;
};

// The command for the client at `executable` with its one argument (the settings file or
// the mail folder) in the working folder `directory`. On POSIX a Windows program (a PE
// image) runs through Wine, with its argument as the Windows path that Wine's drives give
// it, in the Wine prefix it lies in (ClientPrefix). Raises LaunchError, saying why in words the
// user can act on, when the client cannot be run at all; nothing is started then.
ClientCommand MakeClientCommand(const std::string& executable, const std::string& argument,
                                const std::string& directory);

}  // namespace brisko
