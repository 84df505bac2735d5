/*
 * Words the refusal of a path that Windows cannot take, for both the check before the start and
 * the launch.
 */
#include "launcher/client_paths.h"

#include <cstdio>

namespace brisko {

Message UnfitPathMessage(const std::string& path, char character) {
    std::string what;
    // Made unsigned first: a byte above 0x7F can be negative as a char and would pass for a
    // control character.
    const auto code = static_cast<unsigned char>(character);
    if (code < 32) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", code);
        what = std::string("the control character ") + hex;
    } else {
        what = std::string("\"") + character + "\"";
    }
    return Message("cannot be given ")
        .Path(path)
        .Text(": it holds " + what + ", which a Windows name cannot");
}

}  // namespace brisko
