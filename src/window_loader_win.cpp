/*
 * Forwards both calls directly, C++ objects included: with no module boundary here, no symbol
 * lookup can fail.
 */
#include "ui/window_main.h"
#include "window_loader.h"

namespace brisko {

int OpenWindow(char* programName, StartInput input) {
    return RunWindow(programName, std::move(input));
}

void ShowInErrorBox(char* programName, const std::string& text) {
    ShowCommandLineError(programName, text);
}

}  // namespace brisko
