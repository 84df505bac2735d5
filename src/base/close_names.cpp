#include "base/close_names.h"

#include <algorithm>

namespace brisko {

namespace {

// Lower case, and the Windows-1252 letters with accents as their plain letters: "Büro"
// and "Buero" are one typo apart, "BÜRO" and "büro" none.
std::string Folded(std::string_view text) {
    static constexpr std::string_view kPlain =
        // 0xC0 to 0xFF: A with accents, AE, C cedilla, E, I with accents, ETH, N tilde, O,
        // times, O slash, U, Y acute, THORN, sharp s, then the same in lower case.
        "aaaaaaaceeeeiiiidnooooo*ouuuuyts"
        "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
    std::string folded;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'A' && b <= 'Z')
            folded.push_back(static_cast<char>(b - 'A' + 'a'));
        else if (b == 0x8A || b == 0x9A)
            folded.push_back('s');
        else if (b == 0x8E || b == 0x9E)
            folded.push_back('z');
        else if (b == 0xC6 || b == 0xE6)
            folded += "ae";
        else if (b == 0xDF)
            folded += "ss";
        else if (b >= 0xC0)
            folded.push_back(kPlain[b - 0xC0]);
        else
            folded.push_back(c);
    }
    return folded;
}

// Letters inserted, deleted, replaced, or two neighbours swapped (optimal string
// alignment).
std::size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::vector<std::string> CloseNames(std::string_view typed,
                                    const std::vector<std::string>& candidates) {
    const std::string folded = Folded(typed);
    const std::size_t allowed = folded.size() >= 6 ? 2 : 1;
    std::size_t best = allowed;
    std::vector<std::string> close;
    for (const std::string& candidate : candidates) {
        const std::size_t d = Distance(folded, Folded(candidate));
        if (d > allowed || d > best)
            continue;
        if (d < best || close.empty())
            close.clear();
        best = d;
        close.push_back(candidate);
    }
    return close;
}

}  // namespace brisko
