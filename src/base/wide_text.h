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

// The text in capitals, or in small letters, the same for every user's language: for
// names that stand for a file whose name ignores letter case. (Kernel32's mapping: the
// user32 one would load user32 and its window machinery into the command line too.)
void ToUpperCase(std::wstring& text);
void ToLowerCase(std::wstring& text);

}  // namespace brisko
