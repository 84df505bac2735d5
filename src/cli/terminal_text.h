#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brisko {

// Names and values of the settings file (Windows-1252 bytes) as a terminal shows them,
// control characters escaped (AppendEscaped), and a name typed at one as the file holds
// it. The terminal speaks UTF-8 on both systems (on Windows the command line is read
// through the wide API and written out as UTF-8).
std::string ForTerminal(std::string_view fileText);

// The same, appended to `out`: a long list is made in one buffer, not a string a field.
void AppendForTerminal(std::string& out, std::string_view fileText);

// Whether typed text is in the terminal's encoding at all: strict UTF-8 (no overlong
// forms, which would let "\xC1\x81" pass for "A").
bool IsTerminalText(std::string_view typed);

// Nothing for typed text that is not the terminal's, or holds a character the file cannot.
std::optional<std::string> FromTerminal(std::string_view typed);

}  // namespace brisko
