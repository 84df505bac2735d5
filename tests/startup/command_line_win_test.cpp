// The program's arguments on Windows (under Wine here) come from its command line by the
// word rules, not from the C runtime's own splitting: a helper started with a command line
// of our choosing says what it found.
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>

#include "support/temp_dir.h"

namespace brisko {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs the helper with `arguments` after its quoted name, and gives what it wrote.
std::vector<std::string> Found(const std::string& arguments) {
    test::TempDir dir;
    const std::string out = dir.File("found");
    SetEnvironmentVariableA("PRINT_ARGUMENTS_TO", out.c_str());
    std::string line = "\"" + std::string(PRINT_ARGUMENTS) + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(PRINT_ARGUMENTS, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "the helper did not start";
        return {};
    }
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return Lines(test::ReadBytes(out));
}

std::string OwnPath() {
    char path[MAX_PATH] = {};
    GetFullPathNameA(PRINT_ARGUMENTS, MAX_PATH, path, nullptr);
    return path;
}

TEST(WindowsCommandLine, ArgumentsFollowTheWordRulesAndTheOwnPathIsTheSystems) {
    const struct {
        std::string arguments;
        std::vector<std::string> words;
    } cases[] = {
        {"D:\\Mail\\EUDORA.EXE", {"D:\\Mail\\EUDORA.EXE"}},
        {"\"C:\\Program Files\\Eudora\\EUDORA.EXE\" x.ini",
         {"C:\\Program Files\\Eudora\\EUDORA.EXE", "x.ini"}},
        // An empty quoted word is kept, so that an empty NAME is seen as one; ParseOptions
        // lets it count for nothing before the paths.
        {"\"\" D:\\Mail\\EUDORA.EXE", {"", "D:\\Mail\\EUDORA.EXE"}},
        {"a\"b c\"d \"C:\\dir\\\\\" e", {"ab cd", "C:\\dir\\\\", "e"}},  // no backslash escapes
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected = {"own=" + OwnPath()};
        for (const std::string& w : c.words) expected.push_back("arg=" + w);
        EXPECT_EQ(Found(c.arguments), expected) << c.arguments;
    }
}

}  // namespace
}  // namespace brisko
