#include <windows.h>

#include "base/wide_text.h"
#include "startup/command_line.h"

namespace brisko {

// The C runtime's own splitting of argv follows other rules (backslashes before quotes):
// the words come from the command line itself, whole (the wide one: the ANSI one has
// lost every letter outside the code page).
std::vector<std::string> CommandLineArguments(int, char*[]) {
    std::vector<std::string> words = SplitCommandLine(Utf8FromWide(GetCommandLineW()), true);
    if (!words.empty())
        words.erase(words.begin());  // the program's own name
    return words;
}

}  // namespace brisko
