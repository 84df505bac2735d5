/*
 * Converts between Windows-1252 bytes and Qt text one character at a time, leaving the mapping
 * itself to the byte functions of base/windows1252.h.
 */
#include "ui/windows1252.h"

#include "base/windows1252.h"

namespace brisko {

QString FromWindows1252(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (const char b : bytes) text.append(QChar(FromWindows1252Byte(static_cast<unsigned char>(b))));
    return text;
}

std::optional<char> ToWindows1252(QChar c) {
    return ToWindows1252Byte(c.unicode());
}

std::optional<std::string> ToWindows1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const auto b = ToWindows1252(c);
        if (!b)
            return std::nullopt;
        bytes.push_back(*b);
    }
    return bytes;
}

}  // namespace brisko
