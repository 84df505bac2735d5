/*
 * Compares and folds names byte by byte through FoldCase, so both functions agree on which names
 * are equal.
 */
#include "base/name_compare.h"

namespace brisko {

bool SameName(std::string_view a, std::string_view b) {
    // Folding maps one byte to one byte, so names of different lengths cannot match.
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;  // the usual case, found without folding
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(static_cast<unsigned char>(a[i])) !=
            FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
    return folded;
}

}  // namespace brisko
