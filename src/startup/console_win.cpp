#include <windows.h>

#include <io.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>

#include "startup/console.h"

namespace brisko {

namespace {

bool GoesSomewhere(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console that a C stream writes to, if it writes to one. Asked of the C stream, not
// of GetStdHandle: brisko.exe opens its streams on the console itself (UseParentConsole).
HANDLE ConsoleOf(std::FILE* stream) {
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    DWORD mode = 0;
    if (handle == -1 || handle == -2 || handle == 0 ||
        !GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode))
        return nullptr;
    return reinterpret_cast<HANDLE>(handle);
}

// How many of the `size` bytes at `text` end with a whole UTF-8 character: a character
// that the buffer's end cut in two waits there for the rest of its bytes.
std::size_t WholeCharacters(const char* text, std::size_t size) {
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        const auto b = static_cast<unsigned char>(text[size - back]);
        if ((b & 0xC0) == 0x80)
            continue;  // a continuation byte: its lead is further back
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// UTF-8 text to a console, as UTF-16.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {
        setp(bytes_, bytes_ + sizeof bytes_);
    }
    ~ConsoleBuffer() override { Send(pptr() - pbase()); }

protected:
    int_type overflow(int_type c) override {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return Send(WholeCharacters(pbase(), pptr() - pbase())) ? 0 : -1; }

private:
    // Writes the first `count` bytes that wait, keeping the others for later.
    bool Send(std::size_t count) {
        const std::size_t waiting = pptr() - pbase();
        bool written = true;
        if (count > 0) {
            const int n = static_cast<int>(count);
            wide_.resize(count);  // never more UTF-16 units than UTF-8 bytes
            const int units = MultiByteToWideChar(CP_UTF8, 0, bytes_, n, wide_.data(), n);
            DWORD done = 0;
            for (int at = 0; written && at < units; at += static_cast<int>(done))
                written = WriteConsoleW(console_, wide_.data() + at, static_cast<DWORD>(units - at),
                                        &done, nullptr) &&
                          done > 0;
        }
        std::memmove(bytes_, bytes_ + count, waiting - count);
        setp(bytes_, bytes_ + sizeof bytes_);
        pbump(static_cast<int>(waiting - count));
        return written;
    }

    HANDLE console_;
    char bytes_[4096];
    std::wstring wide_;
};

}  // namespace

void UseParentConsole() {
    const bool output = GoesSomewhere(STD_OUTPUT_HANDLE);
    const bool errors = GoesSomewhere(STD_ERROR_HANDLE);
    if ((output && errors) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;  // redirected already, or started from no console (Explorer, a shortcut)
    // The C streams (and std::cout, std::cerr, which write through them) were set up
    // before there was a console: open them again on it.
    if (!output && std::freopen("CONOUT$", "w", stdout))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!errors && std::freopen("CONOUT$", "w", stderr))
        std::setvbuf(stderr, nullptr, _IONBF, 0);
}

// Asked of the stream std::cerr writes through: UseParentConsole may have opened it again
// on the console, which the process's standard handle need not say.
bool ErrorsGoToTerminal() {
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void LeaveConsole() {
    FreeConsole();
}

struct StandardStreams::Consoles {
    std::optional<ConsoleBuffer> outBuffer, errBuffer;
    std::optional<std::ostream> out, err;  // destroyed before their buffers
};

StandardStreams::StandardStreams()
    : consoles_(std::make_unique<Consoles>()), out_(&std::cout), err_(&std::cerr) {
    if (const HANDLE console = ConsoleOf(stdout)) {
        consoles_->outBuffer.emplace(console);
        out_ = &consoles_->out.emplace(&*consoles_->outBuffer);
    } else {
        // The C runtime leaves output to a device (NUL, a printer port) unbuffered: a
        // write for every piece of every line, each a trip to the system (under Wine to
        // its server). Output goes out when flushed, or at the end.
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    }
    if (const HANDLE console = ConsoleOf(stderr)) {
        consoles_->errBuffer.emplace(console);
        err_ = &consoles_->err.emplace(&*consoles_->errBuffer);
        err_->setf(std::ios::unitbuf);
    }
}

StandardStreams::~StandardStreams() = default;

}  // namespace brisko
