#pragma once

// Another Brisko, in a process of its own, that holds a settings file's turn: the tests of
// the wait for it (the lock's, the command line's and the window's) start one.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace brisko::test {

// Polls for a condition that an event of another process makes true.
inline bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// `save_once hold`: it takes the file's turn, says so by making a file of its own, and
// keeps the turn until it is killed, at the latest when this goes.
struct TurnHolder {
    TempDir marks;
    std::string held = marks.File("held");
    RunningProgram program;
    explicit TurnHolder(const std::string& ini) : program(SAVE_ONCE, {ini, "hold", held}) {}
    bool HasTheTurn() const {
        return Eventually([&] { return Exists(held); });
    }
    long pid() const { return program.pid(); }
};

}  // namespace brisko::test
