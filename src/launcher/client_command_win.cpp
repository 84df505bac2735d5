#include <windows.h>

#include "base/wide_text.h"
#include "launcher/client_command_parts.h"

namespace brisko {

std::string AbsolutePath(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n > full.size()) {
        full.resize(n);
        n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    }
    if (n == 0)
        return path;
    full.resize(n);
    return Utf8FromWide(full);
}

namespace {

// One argument as CommandLineToArgvW and the C runtime read it back: as it is when it holds
// no blank, tab or quote (the common case, byte for byte the plain form); else in quotes,
// each quote escaped with a backslash and the backslashes before a quote (and before the
// closing one) doubled, so that "C:\Mail Data\" reaches the client whole.
std::string QuotedArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, '\\');
    quoted.push_back('"');
    return quoted;
}

}  // namespace

void CompleteClientCommand(ClientCommand& command, const std::string& program,
                           const std::string& argument) {
    command.program = program;
    // The executable in quotes, so that the client reads its own name whole even with the
    // blanks of "Program Files" in it; then one blank and the argument, quoted where it
    // needs it, as the client's own shortcuts quote their paths.
    command.commandLine = "\"" + program + "\" " + QuotedArgument(argument);
}

}  // namespace brisko
