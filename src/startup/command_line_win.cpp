#include <windows.h>

#include "startup/command_line.h"

namespace brisko {

// The C runtime's own splitting of argv follows other rules (backslashes before quotes):
// the words come from the command line itself.
std::vector<std::string> CommandLineArguments(int, char*[]) {
    std::vector<std::string> words = SplitCommandLine(GetCommandLineA(), true);
    if (!words.empty())
        words.erase(words.begin());  // the program's own name
    return words;
}

}  // namespace brisko
