#pragma once

// Child processes for the tests on POSIX systems.

#include <optional>
#include <string>
#include <vector>

namespace brisko::test {

// A program started in the background with our environment, changed by `environment`:
// "NAME=value" sets a variable, "-NAME" removes it. Its standard input is /dev/null; its
// output and errors are kept. Killed, and waited for, when this goes: a test that fails
// leaves nothing running.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {},
                   const std::string& directory = "");
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    long pid() const { return pid_; }
    // Its exit status once it has ended (128 + the signal for a killed one), waiting at
    // most `timeoutMs`; nothing while it still runs.
    std::optional<int> Wait(int timeoutMs);
    std::string Output() const;
    std::string Errors() const;

private:
    long pid_ = 0;
    std::optional<int> status_;
    std::string outFile_, errFile_;
};

struct ProgramRun {
    bool finished = false;  // false: still running at the deadline, then killed
    int exitStatus = -1;
    std::string output;
    std::string errors;
};

// Runs a program (as RunningProgram does, in `directory` when one is given) and waits for
// it, at most `timeoutMs`.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, int timeoutMs,
                      const std::string& directory = "");

// Whether a process of that id still exists (a zombie counts).
bool ProcessExists(long pid);

// Whether it exists and has ended without being reaped.
bool IsZombie(long pid);

// Its state letter as the system shows it ('T' stopped, 'Z' ended, ...); '?' when gone.
char ProcessState(long pid);

// Whether it is in a sleep call, as a program is that waits by pausing between looks.
bool Sleeps(long pid);

}  // namespace brisko::test
