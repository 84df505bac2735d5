#include "startup/command_line.h"

namespace brisko {

namespace {

bool IsSeparator(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line, bool keepEmptyWords) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        // Separators, and empty quote pairs standing where a word would start.
        while (i < n) {
            if (IsSeparator(line[i])) {
                ++i;
            } else if (line[i] == '"' && i + 1 < n && line[i + 1] == '"') {
                if (keepEmptyWords && (i + 2 == n || IsSeparator(line[i + 2])))
                    words.emplace_back();
                i += 2;
            } else {
                break;
            }
        }
        if (i >= n)
            break;

        std::string word;
        bool quoted = false;
        while (i < n && (quoted || !IsSeparator(line[i]))) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                word.push_back(line[i]);
            ++i;
        }
        // The only empty word is a lone quote at the end of the line: it ends the count.
        if (word.empty())
            break;
        words.push_back(std::move(word));
    }
    return words;
}

std::string QuotedWord(std::string_view word) {
    std::size_t end = word.size();
    while (end > 0 && word[end - 1] == '\\') --end;
    std::string quoted;
    quoted.reserve(word.size() + 2);
    quoted += '"';
    quoted += word.substr(0, end);
    quoted += '"';
    quoted += word.substr(end);
    return quoted;
}

std::vector<std::string> ProgramArguments(const std::vector<std::string>& argvAfterName) {
    std::vector<std::string> args;
    for (const auto& a : argvAfterName)
        if (!a.empty())
            args.push_back(a);
    return args;
}

}  // namespace brisko
