#pragma once

// Windows only: the core's texts of paths and messages are UTF-8, as on Linux; Windows
// takes and gives them as UTF-16 through its wide functions. (The ANSI functions would
// give the ANSI code page, which cannot name every file: a path with a letter outside it
// could not be opened, and "ü" read as UTF-8 elsewhere would show as "Ã¼".)
#include <string>
#include <string_view>

namespace brisko {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace brisko
