#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace brisko {

// The settings file's bytes as the mail client reads them: Windows-1252 text. One
// conversion, used both ways, that gives every byte back; the five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control
// characters of the same number, as Windows itself maps them.
QString FromWindows1252(std::string_view bytes);

// The byte for one character, or nothing when Windows-1252 has none for it.
std::optional<char> ToWindows1252(QChar c);

// The bytes for a text, or nothing when one of its characters has no byte.
std::optional<std::string> ToWindows1252(const QString& text);

}  // namespace brisko
