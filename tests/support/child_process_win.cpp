#include <windows.h>

#include "support/child_process.h"

namespace brisko::test {

// On Windows a process that has ended is gone for us once its exit status is known.
bool ProcessExists(long pid) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

}  // namespace brisko::test
