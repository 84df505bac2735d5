// The one `brisko` command. Its command line (--help, --version, --list, --use, --run)
// is plain C++ and loads no Qt; only a start with a window opens the window's part.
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
    {
        brisko::StandardStreams streams;
        input.ownExecutable = brisko::OwnExecutablePath(argc > 0 ? argv[0] : nullptr);
        options = brisko::ReadOptions(argc, argv, streams.Err());
        if (!options)
            return 2;
        if (options->action != brisko::Options::Action::Window)
            return brisko::RunWithoutWindow(*options, input, streams.Out(), streams.Err());
    }
    input.arguments = options->paths;
    brisko::LeaveConsole();

    if (!brisko::DisplayAvailable()) {
        brisko::SayNoDisplay();
        return 1;
    }
    char fallbackName[] = "brisko";
    return brisko::OpenWindow(argc > 0 ? argv[0] : fallbackName, std::move(input));
}
