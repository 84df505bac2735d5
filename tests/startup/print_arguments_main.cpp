// Writes the arguments Brisko's start-up finds in its command line, and its own path, to
// the file PRINT_ARGUMENTS_TO names: "own=..." then "arg=..." for each, one a line. For the
// Windows test of the command-line rules.
#include <cstdio>
#include <cstdlib>

#include "startup/command_line.h"
#include "startup/file_probe.h"

int main(int argc, char* argv[]) {
    const char* to = std::getenv("PRINT_ARGUMENTS_TO");
    if (!to)
        return 2;
    FILE* out = std::fopen(to, "wb");
    if (!out)
        return 3;
    std::fprintf(out, "own=%s\n", brisko::OwnExecutablePath(argv[0]).c_str());
    for (const std::string& word : brisko::CommandLineArguments(argc, argv))
        std::fprintf(out, "arg=%s\n", word.c_str());
    std::fclose(out);
    return 0;
}
