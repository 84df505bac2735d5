// Starts a program once and reports how long it took until its first top-level window
// was mapped on the X display, how much memory it held at that moment, and how much CPU
// time its main thread had used by then (work moved to other threads is not in it; on a
// loaded machine it varies less than the wall time):
//   window_start_probe PROGRAM [ARG...]   prints "<milliseconds> <RSS in KiB> <CPU ms>"
// The display is DISPLAY's; the program is stopped once its window is up. With no window
// manager on the display, a top-level window is a child of the root window, so its
// mapping arrives as a MapNotify of the root's substructure.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The main thread's time on a CPU so far, from the scheduler's statistics (nanoseconds).
double MainThreadCpuMs(pid_t pid) {
    const std::string id = std::to_string(pid);
    std::ifstream stat("/proc/" + id + "/task/" + id + "/schedstat");
    double ns = -1e6;
    stat >> ns;
    return ns / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_start_probe PROGRAM [ARG...]\n");
        return 2;
    }
    // A display that has only just started may not take connections yet.
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    for (int attempt = 0; xcb_connection_has_error(x) && attempt < 20; ++attempt) {
        xcb_disconnect(x);
        usleep(100000);
        x = xcb_connect(nullptr, nullptr);
    }
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "window_start_probe: no display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask));

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    const auto deadline = start + std::chrono::seconds(20);
    double ms = -1;
    long rss = -1;
    double cpu = -1;
    while (ms < 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{xcb_get_file_descriptor(x), POLLIN, 0};
        poll(&p, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && ms < 0) {
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               start)
                         .count();
                rss = ResidentKib(pid);
                cpu = MainThreadCpuMs(pid);
            }
            std::free(event);
        }
        int status = 0;
        if (ms < 0 && waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "window_start_probe: %s ended without a window\n", argv[1]);
            return 1;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(x);
    if (ms < 0) {
        std::fprintf(stderr, "window_start_probe: no window within 20 s\n");
        return 1;
    }
    std::printf("%.2f %ld %.2f\n", ms, rss, cpu);
    return 0;
}
