#pragma once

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

}  // namespace brisko
