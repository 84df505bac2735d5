// The program's arguments on Windows (under Wine here) come from its command line by the
// word rules, not from the C runtime's own splitting: a helper started with a command line
// of our choosing says what it found.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "base/wide_text.h"
#include "launcher/detached_start.h"
#include "launcher/launch_error.h"
#include "startup/command_line.h"
#include "startup/quoted_word_cases.h"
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

// What most Windows programs read from a command line: the shell's own splitting.
TEST(WindowsCommandLine, QuotedWordsComeBackWholeThroughCommandLineToArgvW) {
    std::string line = "brisko.exe";
    for (const std::string& word : test::kQuotedWordCases) line += " " + QuotedWord(word);
    int count = 0;
    wchar_t** words = CommandLineToArgvW(WideFromUtf8(line).c_str(), &count);
    ASSERT_NE(words, nullptr);
    std::vector<std::string> found;
    for (int i = 1; i < count; ++i) found.push_back(Utf8FromWide(words[i]));
    LocalFree(words);
    EXPECT_EQ(found, test::kQuotedWordCases) << line;
}

// brisko.com starts brisko.exe this way: every word arrives as it was, and it is not
// waited for.
TEST(WindowsCommandLine, ADetachedStartHandsOverEveryWordWhole) {
    test::TempDir dir;
    const std::string out = dir.File("found");
    SetEnvironmentVariableA("PRINT_ARGUMENTS_TO", out.c_str());
    StartDetached(PRINT_ARGUMENTS, test::kQuotedWordCases);
    std::string expected = "own=" + OwnPath() + "\n";
    for (const std::string& w : test::kQuotedWordCases) expected += "arg=" + w + "\n";
    // The helper writes its file and ends on its own: read until all of it is there.
    std::string found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((found = test::ReadBytes(out)) != expected &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(found, expected);

    try {
        StartDetached(dir.File("no-such-program.exe"), {});
        FAIL() << "a program that is not there started";
    } catch (const LaunchError& e) {
        EXPECT_TRUE(e.notFound);
        EXPECT_NE(std::string(e.what()).find("Cannot start "), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace brisko
