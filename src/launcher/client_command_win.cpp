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

void CompleteClientCommand(ClientCommand& command, const std::string& program,
                           const std::string& argument) {
    command.program = program;
    // The executable in quotes, so that the client reads its own name whole even with the
    // blanks of "Program Files" in it; then one blank and the argument as it is.
    command.commandLine = "\"" + program + "\" " + argument;
}

}  // namespace brisko
