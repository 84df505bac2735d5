/*
 * Tells whether a file is a Windows program, and for which processor, from two short reads of its
 * headers; a failed read counts as no such program.
 */
#include "launcher/windows_image.h"

#include <fstream>

namespace brisko {

namespace {

// Goes from the last byte to the first: the bytes 64 86 give 0x86, then 0x8664.
std::uint32_t LittleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

}  // namespace

std::optional<WindowsMachine> WindowsImageMachine(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char dos[0x40];
    if (!file.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return std::nullopt;
    unsigned char pe[6];
    // An offset past the end of the file makes the read below fail, which gives nothing.
    file.seekg(LittleEndian(dos + 0x3C, 4));
    if (!file.read(reinterpret_cast<char*>(pe), sizeof pe) || pe[0] != 'P' || pe[1] != 'E' ||
        pe[2] != 0 || pe[3] != 0)
        return std::nullopt;
    switch (LittleEndian(pe + 4, 2)) {
        case 0x014C:
            return WindowsMachine::I386;
        case 0x8664:
            return WindowsMachine::Amd64;
        default:
            return WindowsMachine::Other;
    }
}

}  // namespace brisko
