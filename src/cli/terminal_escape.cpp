#include "cli/terminal_escape.h"

#include "base/windows1252.h"

namespace brisko {

bool AppendEscaped(std::string& out, unsigned char fileByte) {
    static constexpr char kLetters[] = "abtnvfr";  // \a (7) to \r (13)
    if (fileByte == '\\') {
        out += "\\\\";
        return true;
    }
    if (fileByte >= 7 && fileByte <= 13) {
        out += '\\';
        out += kLetters[fileByte - 7];
        return true;
    }
    // The C0 controls, DEL, and the five bytes that Windows-1252 leaves undefined, which
    // would become C1 controls.
    const char16_t u = FromWindows1252Byte(fileByte);
    if (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0))
        return false;
    out += '\\';
    out += static_cast<char>('0' + (fileByte >> 6));
    out += static_cast<char>('0' + ((fileByte >> 3) & 7));
    out += static_cast<char>('0' + (fileByte & 7));
    return true;
}

}  // namespace brisko
