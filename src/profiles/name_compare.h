#pragma once

#include <string>
#include <string_view>

namespace brisko {

// Folds one byte to lower case: the ASCII letters and the letters of the Windows-1252
// code page (the mail client's character set). Independent of any locale.
unsigned char FoldCase(unsigned char c);

// True when two names are equal without regard to letter case, by FoldCase. Profile names,
// INI section names and INI key names are all compared this way.
bool SameName(std::string_view a, std::string_view b);

// The name with every letter folded by FoldCase: two names are the same exactly when
// their folded forms are equal, so the folded form can key a lookup table.
std::string FoldedName(std::string_view name);

}  // namespace brisko
