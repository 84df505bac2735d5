#include "cli/terminal_escape.h"
#include "cli/terminal_text.h"

namespace brisko {

// The console and the command line speak the ANSI code page, the file's own.
std::string ForTerminal(std::string_view fileText) {
    std::string text;
    for (const char c : fileText)
        if (!AppendEscaped(text, static_cast<unsigned char>(c)))
            text.push_back(c);
    return text;
}

bool IsTerminalText(std::string_view) {
    return true;
}

std::optional<std::string> FromTerminal(std::string_view typed) {
    return std::string(typed);
}

}  // namespace brisko
