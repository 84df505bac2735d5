#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brisko {

// Splits a Windows command line into its words: runs of characters 1..32 separate words,
// a double quote opens a stretch that runs to the next one (or the end of the line), and
// an empty pair of quotes where a word would start counts for nothing. Words are taken
// whole, whatever their length. `keepEmptyWords`: an empty pair of quotes that stands as
// a word of its own gives an empty word (the program's own options need to see an empty
// NAME; ParseOptions then drops empty words before and among the paths).
std::vector<std::string> SplitCommandLine(std::string_view line, bool keepEmptyWords = false);

// A word as a command line holds it, so that both ways of splitting one give it back
// whole: the rules above, and Windows' own that most programs follow (CommandLineToArgvW,
// the C runtime's), which read a backslash before a quote as an escape. The word goes in
// quotes, with the backslashes at its end after the closing one, where both read them as
// they are: "C:\dir"\. The word holds no double quote (the rules above cannot give one).
std::string QuotedWord(std::string_view word);

// The arguments after the program's own name when the system hands them over already
// split: an empty argument is dropped and the ones after it move up, as an empty quoted
// word does on Windows.
std::vector<std::string> ProgramArguments(const std::vector<std::string>& argvAfterName);

// The program's arguments after its own name: on Windows the words of its command line
// (GetCommandLineW, as UTF-8) by the rules above, keeping empty words, the name split off by them
// too; elsewhere the
// arguments the system hands over, all of them: an empty one may be an option's NAME,
// which must not take the next word's place (ParseOptions drops empty paths).
std::vector<std::string> CommandLineArguments(int argc, char* argv[]);

}  // namespace brisko
