/*
 * Hands the start input straight to RunWindow and returns its exit status.
 */
#include "ui/window_main.h"
#include "window_loader.h"

namespace brisko {

int OpenWindow(char* programName, StartInput input) {
    return RunWindow(programName, std::move(input));
}

}  // namespace brisko
