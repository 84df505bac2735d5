#pragma once

#include <optional>

namespace brisko {

// The settings file's 8-bit text is Windows-1252, the mail client's code page. One table,
// used both ways, that gives every byte back: the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same
// number, as Windows itself maps them.
char16_t FromWindows1252Byte(unsigned char byte);

// The byte for a UTF-16 code unit, or nothing when Windows-1252 has none for it.
std::optional<char> ToWindows1252Byte(char16_t unit);

}  // namespace brisko
