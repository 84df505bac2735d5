#pragma once

// Words that a command line must give back whole once quoted (QuotedWord): the ones that
// the two ways of splitting read differently when written carelessly.
#include <string>
#include <vector>

namespace brisko::test {

inline const std::vector<std::string> kQuotedWordCases = {
    "plain",
    "",  // an empty NAME or path: still a word
    "C:\\Program Files\\Eudora\\EUDORA.EXE",
    "C:\\Mail\\",      // a folder: a backslash before the closing quote
    "C:\\Mail\\\\\\",  // three of them
    "\\\\server\\share\\x.ini",
    "\\",
    "a\\b\\\\c",  // backslashes inside stay as they are
    "tab\there",
    "--use",
    "Z\xC3\xBCrich \xE2\x82\xAC",
    "%APPDATA% & | < > ^ ( )",
};

}  // namespace brisko::test
