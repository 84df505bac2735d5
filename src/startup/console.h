#pragma once

#include <memory>
#include <ostream>

namespace brisko {

// Makes standard output and errors reach the console that the program was started from.
// brisko.exe is a program of the Windows GUI subsystem, so that a double-click opens no
// console window; Windows gives such a program no console, and --help, --list, --use and
// --run would print into nothing. Output already sent somewhere (a pipe, a file) stays
// where it goes. On Linux the streams are the terminal's already: nothing to do.
void UseParentConsole();

// Whether standard error is a terminal (a console on Windows) that a person reads, not a
// pipe or a file.
bool ErrorsGoToTerminal();

// Lets go of that console again before a window opens: a process on a console gets its
// Ctrl+C and its closing, which would end the window with the console it was started
// from. Nothing to do on Linux.
void LeaveConsole();

// Standard output and errors as the command line writes them: UTF-8 text. A Windows
// console reads the bytes it is given in its code page (437 or 850 at first), where
// UTF-8 beyond ASCII shows as other letters ("ZÃ¼rich"): there the text goes as UTF-16
// through WriteConsoleW, right in any code page. Files and pipes take the UTF-8 bytes
// through the C streams as before, output fully buffered; on Linux these are std::cout
// and std::cerr. Errors go out at once, output when it is flushed (or at the end).
class StandardStreams {
public:
    StandardStreams();
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    std::ostream& Out() { return *out_; }
    std::ostream& Err() { return *err_; }

private:
    struct Consoles;  // Windows: the streams that write to a console, where there is one
    std::unique_ptr<Consoles> consoles_;
    std::ostream* out_;
    std::ostream* err_;
};

}  // namespace brisko
