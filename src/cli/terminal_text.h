#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brisko {

// Names and values of the settings file (Windows-1252 bytes) as a terminal shows them,
// control characters escaped (AppendEscaped), and a name typed at one as the file holds
// it: on Linux the terminal speaks UTF-8, on Windows the code page the file is in.
std::string ForTerminal(std::string_view fileText);

// Whether typed text is in the terminal's encoding at all: on Linux strict UTF-8 (no
// overlong forms, which would let "\xC1\x81" pass for "A").
bool IsTerminalText(std::string_view typed);

// Nothing for typed text that is not the terminal's, or holds a character the file cannot.
std::optional<std::string> FromTerminal(std::string_view typed);

}  // namespace brisko
