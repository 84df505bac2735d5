#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brisko {

// Splits a Windows command line into its words: runs of characters 1..32 separate words,
// a double quote opens a stretch that runs to the next one (or the end of the line), and
// an empty pair of quotes where a word would start counts for nothing. Words are taken
// whole, whatever their length.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The arguments after the program's own name when the system hands them over already
// split: an empty argument is dropped and the ones after it move up, as an empty quoted
// word does on Windows.
std::vector<std::string> ProgramArguments(const std::vector<std::string>& argvAfterName);

}  // namespace brisko
