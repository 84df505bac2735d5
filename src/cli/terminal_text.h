#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brisko {

// Names and values of the settings file (Windows-1252 bytes) as a terminal shows them, and
// a name typed at one as the file holds it: on Linux the terminal speaks UTF-8, on Windows
// the code page the file is in. Nothing for a name with a character the file cannot hold.
std::string ForTerminal(std::string_view fileText);
std::optional<std::string> FromTerminal(std::string_view typed);

}  // namespace brisko
