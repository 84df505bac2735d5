// The one `brisko` command. Its command line (--help, --version, --list, --use, --run)
// is plain C++ and loads no Qt; only a start with a window opens the window's part.
#include <iostream>

#include "cli/copied_errors.h"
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
    if (options.action != brisko::Options::Action::Window) {
        brisko::CopiedErrors copied(std::cerr.rdbuf());
        std::ostream errors(&copied);
        const int status = brisko::RunWithoutWindow(options, input, std::cout, errors);
        // A --use or --run from a desktop shortcut has no terminal to say why it failed:
        // the window's error box says it, too. A success loads no window.
        const bool shortcut = options.action == brisko::Options::Action::Use ||
                              options.action == brisko::Options::Action::Run;
        if (status != 0 && shortcut && !copied.Said().empty() && !brisko::ErrorsGoToTerminal() &&
            brisko::DisplayAvailable()) {
            char fallbackName[] = "brisko";
            brisko::ShowInErrorBox(argc > 0 ? argv[0] : fallbackName, copied.ForABox());
        }
        return status;
    }
    input.arguments = options.paths;

    if (!brisko::DisplayAvailable()) {
        brisko::SayNoDisplay();
        return 1;
    }
    char fallbackName[] = "brisko";
    return brisko::OpenWindow(argc > 0 ? argv[0] : fallbackName, std::move(input));
}
