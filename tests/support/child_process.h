#pragma once

// Child processes for the tests on POSIX systems.

#include <string>
#include <vector>

namespace brisko::test {

struct ProgramRun {
    bool finished = false;  // false: still running at the deadline, then killed
    int exitStatus = -1;
};

// Runs a program with extra environment settings ("NAME=value") and waits for it, at most
// `timeoutMs`. Its output goes to /dev/null.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnv, int timeoutMs);

// Whether a process of that id still exists (a zombie counts).
bool ProcessExists(long pid);

// Whether it exists and has ended without being reaped.
bool IsZombie(long pid);

}  // namespace brisko::test
