#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace brisko {

// The settings file's bytes as the mail client reads them: Windows-1252 text (the table
// is base/windows1252.h), every byte given back by the way back.
QString FromWindows1252(std::string_view bytes);

// The byte for one character, or nothing when Windows-1252 has none for it.
std::optional<char> ToWindows1252(QChar c);

// The bytes for a text, or nothing when one of its characters has no byte.
std::optional<std::string> ToWindows1252(const QString& text);

}  // namespace brisko
