/*
 * Blocks the three signals so that they stay pending, and shows them through a signalfd that the
 * window's loop can watch. EndAsAsked takes one from it and raises it again with its default
 * action.
 */
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdlib>

#include "startup/end_signals.h"

namespace brisko {

namespace {

sigset_t Asked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

EndSignals::EndSignals() {
    const sigset_t set = Asked();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0)
        descriptor_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

EndSignals::~EndSignals() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    const sigset_t set = Asked();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void EndSignals::EndAsAsked() {
    signalfd_siginfo info{};
    int signal = SIGTERM;
    // The descriptor never blocks: with nothing to read, SIGTERM stands.
    if (::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        signal = static_cast<int>(info.ssi_signo);
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // delivered now
    // Reached only if the signal did not end the process: 143 for SIGTERM, as shells report it.
    std::_Exit(128 + signal);
}

}  // namespace brisko
