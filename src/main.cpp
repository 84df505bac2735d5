// The one `brisko` command. Its command line (--help, --version, --list, --use, --run)
// is plain C++ and loads no Qt; only a start with a window opens the window's part.
#include <string>

#include "cli/copied_errors.h"
#include "cli/headless.h"
#include "startup/console.h"
#include "startup/display_check.h"
#include "startup/file_probe.h"
#include "startup/options.h"
#include "startup/start_paths.h"
#include "window_loader.h"

int main(int argc, char* argv[]) {
    brisko::UseParentConsole();
    std::optional<brisko::Options> options;
    brisko::StartInput input;
    char fallbackName[] = "brisko";
    char* programName = argc > 0 ? argv[0] : fallbackName;
    {
        brisko::StandardStreams streams;
        input.ownExecutable = brisko::OwnExecutablePath(argc > 0 ? argv[0] : nullptr);
        options = brisko::ReadOptions(argc, argv, streams.Err());
        if (!options)
            return 2;
        if (options->action != brisko::Options::Action::Window) {
            brisko::CopiedErrors copied(streams.Err().rdbuf());
            std::ostream errors(&copied);
            const int status = brisko::RunWithoutWindow(*options, input, streams.Out(), errors);
            // A --use or --run from a desktop shortcut has no terminal to say why it
            // failed: the window's error box says it, too. A success loads no window.
            const bool shortcut = options->action == brisko::Options::Action::Use ||
                                  options->action == brisko::Options::Action::Run;
            if (status != 0 && shortcut && !copied.Said().empty() &&
                !brisko::ErrorsGoToTerminal() && brisko::DisplayAvailable()) {
                errors.flush();
                brisko::ShowInErrorBox(programName, copied.ForABox());
            }
            return status;
        }
    }
    input.arguments = options->paths;
    brisko::LeaveConsole();

    if (!brisko::DisplayAvailable()) {
        brisko::SayNoDisplay();
        return 1;
    }
    return brisko::OpenWindow(programName, std::move(input));
}
