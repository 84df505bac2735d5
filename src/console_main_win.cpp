// brisko.com, the console program beside brisko.exe. brisko.exe is a program of the GUI
// subsystem (a double-click opens no console window), and a console does not wait for
// one: its output would land over the next prompt and %ERRORLEVEL% would not be its
// status. cmd and PowerShell find brisko.com first for "brisko" and wait for it. It is
// the command line alone, without Qt, so that --list and --use cost little more than any
// console program's start; a start for the window runs brisko.exe beside it with the same
// words and does not wait for it.
#include <string>

#include "cli/headless.h"
#include "cli/terminal_message.h"
#include "launcher/detached_start.h"
#include "launcher/launch_error.h"
#include "startup/command_line.h"
#include "startup/console.h"
#include "startup/file_probe.h"
#include "startup/options.h"
#include "startup/start_paths.h"

namespace {

// The program of the same name beside this one, as .exe: brisko.exe beside brisko.com.
std::string WindowProgram(std::string own) {
    const std::size_t dot = own.rfind('.');
    if (dot != std::string::npos && own.find_first_of("\\/", dot) == std::string::npos)
        own.resize(dot);
    return own + ".exe";
}

}  // namespace

int main(int argc, char* argv[]) {
    brisko::StandardStreams streams;
    const std::optional<brisko::Options> options = brisko::ReadOptions(argc, argv, streams.Err());
    if (!options)
        return 2;
    const std::string own = brisko::OwnExecutablePath(argc > 0 ? argv[0] : nullptr);
    if (options->action != brisko::Options::Action::Window) {
        brisko::StartInput input;
        input.ownExecutable = own;
        return brisko::RunWithoutWindow(*options, input, streams.Out(), streams.Err());
    }
    try {
        brisko::StartDetached(WindowProgram(own), brisko::CommandLineArguments(argc, argv));
        return 0;
    } catch (const brisko::LaunchError& e) {
        streams.Err() << "brisko: " << brisko::TerminalText(e.message()) << "\n";
        return 1;
    }
}
