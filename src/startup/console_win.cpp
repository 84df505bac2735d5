#include <windows.h>

#include <io.h>

#include <cstdio>

#include "startup/console.h"

namespace brisko {

namespace {

bool GoesSomewhere(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void UseParentConsole() {
    const bool output = GoesSomewhere(STD_OUTPUT_HANDLE);
    const bool errors = GoesSomewhere(STD_ERROR_HANDLE);
    if ((output && errors) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;  // redirected already, or started from no console (Explorer, a shortcut)
    // The C streams (and std::cout, std::cerr, which write through them) were set up
    // before there was a console: open them again on it.
    if (!output && std::freopen("CONOUT$", "w", stdout))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!errors && std::freopen("CONOUT$", "w", stderr))
        std::setvbuf(stderr, nullptr, _IONBF, 0);
}

// Asked of the stream std::cerr writes through: UseParentConsole may have opened it again
// on the console, which the process's standard handle need not say.
bool ErrorsGoToTerminal() {
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace brisko
