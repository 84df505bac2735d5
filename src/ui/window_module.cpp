// The entry point of the window's module: the program loads it only to open a window, so
// that its command line never loads Qt. Only C data crosses: the program may carry a C++
// library of its own (it links libstdc++ in), so no C++ object is handed over.
#include "ui/window_main.h"

extern "C" __attribute__((visibility("default"))) int BriskoRunWindow(
    char* programName, const char* ownExecutable, int argumentCount, const char* const* arguments) {
    brisko::StartInput input;
    input.ownExecutable = ownExecutable;
    input.arguments.assign(arguments, arguments + argumentCount);
    return brisko::RunWindow(programName, std::move(input));
}

extern "C" __attribute__((visibility("default"))) void BriskoShowError(char* programName,
                                                                       const char* text) {
    brisko::ShowCommandLineError(programName, text);
}
