// The entry point of the window's module: the program loads it only to open a window, so
// that its command line never loads Qt.
#include "ui/window_main.h"

extern "C" __attribute__((visibility("default"))) int BriskoRunWindow(char* programName,
                                                                      brisko::StartInput* input) {
    return brisko::RunWindow(programName, std::move(*input));
}
