// The one `brisko` command. Its command line (--help, --version, --list, --use, --run)
// is plain C++ and loads no Qt; only a start with a window opens the window's part.
#include <iostream>

#include "cli/headless.h"
#include "cli/terminal_message.h"
#include "startup/command_line.h"
#include "startup/console.h"
#include "startup/display_check.h"
#include "startup/file_probe.h"
#include "startup/options.h"
#include "startup/start_paths.h"
#include "window_loader.h"

int main(int argc, char* argv[]) {
    brisko::UseParentConsole();
    brisko::StartInput input;
    input.ownExecutable = brisko::OwnExecutablePath(argc > 0 ? argv[0] : nullptr);
    brisko::Options options;
    try {
        options = brisko::ParseOptions(brisko::CommandLineArguments(argc, argv));
    } catch (const brisko::UsageError& e) {
        std::cerr << "brisko: " << brisko::TerminalText(e.message())
                  << "\nTry 'brisko --help' for more.\n";
        return 2;
    }
    if (options.action != brisko::Options::Action::Window)
        return brisko::RunWithoutWindow(options, input, std::cout, std::cerr);
    input.arguments = options.paths;

    if (!brisko::DisplayAvailable()) {
        brisko::SayNoDisplay();
        return 1;
    }
    char fallbackName[] = "brisko";
    return brisko::OpenWindow(argc > 0 ? argv[0] : fallbackName, std::move(input));
}
