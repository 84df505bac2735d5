#include "cli/terminal_text.h"

namespace brisko {

// The console and the command line speak the ANSI code page, the file's own.
std::string ForTerminal(std::string_view fileText) {
    return std::string(fileText);
}

std::optional<std::string> FromTerminal(std::string_view typed) {
    return std::string(typed);
}

}  // namespace brisko
