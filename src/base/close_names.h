#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brisko {

// What a mistyped word was likely meant to be, as git offers it for a mistyped command:
// the candidates nearest to `typed` once letter case and accents are set aside (Windows-1252
// or ASCII text), within one typo (a letter missing, extra, wrong, or two swapped) for a
// short word and two for one of six letters or more. Those nearest of all, in candidate
// order; empty when none is that close.
std::vector<std::string> CloseNames(std::string_view typed,
                                    const std::vector<std::string>& candidates);

}  // namespace brisko
