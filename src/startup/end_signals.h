#pragma once

// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP on POSIX systems), taken
// as events of the window's loop instead of ending it at once, so that it removes what
// others would find (its sockets) first. Made before any thread: the signals are held
// back in every thread made after it (the client is started with none held back). On
// Windows, where no such signal comes, it does nothing.
#include <cstdint>

namespace brisko {

class EndSignals {
public:
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Readable when one has come; -1 when there is nothing to watch.
    int Descriptor() const { return descriptor_; }
    // Ends the process as the signal that came would have ended it.
    [[noreturn]] void EndAsAsked();

private:
    int descriptor_ = -1;
};

}  // namespace brisko
