#pragma once

#include <array>
#include <string>
#include <string_view>

namespace brisko {

namespace detail {

constexpr unsigned char FoldOne(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    // Windows-1252 capitals À..Þ pair with à..þ, except × (0xD7) which has no pair.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    switch (c) {
        case 0x8A:
            return 0x9A;  // Š š
        case 0x8C:
            return 0x9C;  // Œ œ
        case 0x8E:
            return 0x9E;  // Ž ž
        case 0x9F:
            return 0xFF;  // Ÿ ÿ
        default:
            return c;
    }
}

constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = FoldOne(static_cast<unsigned char>(c));
    return table;
}

inline constexpr std::array<unsigned char, 256> kFoldTable = MakeFoldTable();

}  // namespace detail

// Folds one byte to lower case: the ASCII letters and the letters of the Windows-1252
// code page (the mail client's character set). Independent of any locale.
inline unsigned char FoldCase(unsigned char c) {
    return detail::kFoldTable[c];
}

// True when two names are equal without regard to letter case, by FoldCase. Profile names,
// INI section names and INI key names are all compared this way.
bool SameName(std::string_view a, std::string_view b);

// The name with every letter folded by FoldCase: two names are the same exactly when
// their folded forms are equal, so the folded form can key a lookup table.
std::string FoldedName(std::string_view name);

}  // namespace brisko
