#pragma once

#include <string>

namespace brisko {

// Text from the settings file reaches a terminal with its control characters escaped,
// as `ls` escapes them: "\t", "\033", and "\\" for the backslash itself, so that a tab
// cannot split a column of --list and an escape sequence in the file cannot drive the
// terminal. Appends the escape of one Windows-1252 byte of the file to `out` and gives
// true, or gives false for a byte that stands for itself (or a printable character).
bool AppendEscaped(std::string& out, unsigned char fileByte);

}  // namespace brisko
