/* The floor for brisko.com's --version and --list under Wine: the least that a Windows
 * console program does to print the same. Without an argument it prints a few lines of
 * text; with a file's path it reads that file whole and prints it (a settings file, as
 * --list reads one). What it prints is UTF-8, written as brisko.com writes it: to a
 * console as UTF-16 through WriteConsoleW, to a file or a pipe as the bytes themselves.
 * Ends with status 0 only when every byte was read and written.
 * Usage: console_floor.exe [FILE] */
#include <windows.h>

static const char kText[] =
    "brisko 0.1\n"
    "License: MIT <https://opensource.org/license/mit>\n"
    "brisko.exe contains Qt 6.4.2 (Debian's qt6-base 6.4.2+dfsg-10 source), linked in,\n"
    "under the GNU LGPL version 3 <https://www.gnu.org/licenses/lgpl-3.0.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

static int Write(HANDLE out, const char *bytes, DWORD size) {
    DWORD mode;
    if (GetConsoleMode(out, &mode)) {
        const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, (int)size, NULL, 0);
        WCHAR *wide = HeapAlloc(GetProcessHeap(), 0, (SIZE_T)length * sizeof *wide + 1);
        if (!wide) return 0;
        MultiByteToWideChar(CP_UTF8, 0, bytes, (int)size, wide, length);
        DWORD written = 0;
        for (DWORD at = 0; at < (DWORD)length; at += written)
            if (!WriteConsoleW(out, wide + at, (DWORD)length - at, &written, NULL)) return 0;
        return 1;
    }
    DWORD written = 0;
    for (DWORD at = 0; at < size; at += written)
        if (!WriteFile(out, bytes + at, size - at, &written, NULL)) return 0;
    return 1;
}

int main(int argc, char **argv) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (argc < 2) return Write(out, kText, sizeof kText - 1) ? 0 : 1;
    const HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    LARGE_INTEGER size;
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) return 1;
    char *bytes = HeapAlloc(GetProcessHeap(), 0, (SIZE_T)size.QuadPart + 1);
    DWORD read = 0;
    if (!bytes || !ReadFile(file, bytes, (DWORD)size.QuadPart, &read, NULL) ||
        read != (DWORD)size.QuadPart)
        return 1;
    CloseHandle(file);
    return Write(out, bytes, read) ? 0 : 1;
}
