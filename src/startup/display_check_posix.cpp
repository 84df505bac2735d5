/*
 * Decides whether a window can be shown by reading the environment and trying the display's local
 * socket. A platform plugin set by hand settles it; otherwise the X display is tried first and the
 * Wayland one after it, and either is enough. The probe connects and hangs up at once, sending
 * nothing.
 */
#include "startup/display_check.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/environment.h"

namespace brisko {

namespace {

bool CanConnect(const std::string& socketPath) {
    sockaddr_un address{};
    // The path needs room for its closing zero byte, so one that exactly fills sun_path is refused
    // too.
    if (socketPath.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// A local X display (":N" or ":N.S") answers on its socket; a remote one is trusted.
bool XDisplayReachable(const std::string& display) {
    if (display.empty())
        return false;
    if (display.front() != ':')
        return true;
    // ":0.1" has its dot at 2, so one character is taken, "0"; without a dot the count is huge and
    // takes the rest.
    const std::string number = display.substr(1, display.find('.') - 1);
    return CanConnect("/tmp/.X11-unix/X" + number);
}

bool WaylandReachable(const std::string& display) {
    if (display.empty())
        return false;
    if (display.front() == '/')
        return CanConnect(display);
    const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
    // A bare name is looked up in the runtime folder, so without that folder the answer is no.
    return !runtime.empty() && CanConnect(runtime + "/" + display);
}

}  // namespace

bool DisplayAvailable() {
    if (!EnvironmentValue("QT_QPA_PLATFORM").empty())
        return true;  // chosen by hand: offscreen, vnc, …
    return XDisplayReachable(EnvironmentValue("DISPLAY")) ||
           WaylandReachable(EnvironmentValue("WAYLAND_DISPLAY"));
}

void SayNoDisplay() {
    std::fprintf(stderr,
                 "brisko: no display to show its window on; run it on a desktop, or under a "
                 "virtual one: xvfb-run -a brisko [EXE [INI [MAILDIR]]]\n");
}

}  // namespace brisko
