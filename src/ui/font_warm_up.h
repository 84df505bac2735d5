#pragma once

#include <memory>

namespace brisko {

// Reading the system's font configuration is the largest single piece of a window's start
// on Linux (fontconfig parses its XML files and maps its caches: about 6 ms here), and
// nothing of it needs the display. Begun on a thread of its own while the application
// connects to the display, it is ready before the first text is measured. Where there is
// no such configuration (Windows), nothing is done.
class FontWarmUp {
public:
    FontWarmUp();   // starts reading, if this platform has anything to read
    ~FontWarmUp();  // waits for it: Qt must find the configuration whole, or read it itself

    // Waits until the configuration is read; call it before the first font is used.
    void Finish();

    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

}  // namespace brisko
