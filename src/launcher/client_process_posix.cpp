/*
 * Starts clients with posix_spawn and follows each by its process id. Start puts a record in
 * children_ that the other methods look up later. Reap polls and WaitForEnd blocks, and whichever
 * sees the end first stores the exit code and closes the descriptor. The records are not erased,
 * so a status can still be read after the end.
 */
#include "launcher/client_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "launcher/launch_error.h"

extern char** environ;

namespace brisko {

namespace {

// A pidfd becomes readable when the process ends; -1 leaves the caller to poll with Reap, as on a
// kernel without the call.
int OpenExitDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

// Folds both kinds of end into one number, as shells do: exit code 3 gives 3, death by SIGKILL (9)
// gives 128 + 9 = 137.
std::uint32_t ExitStatus(int status) {
    if (WIFEXITED(status))
        return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return 0;
}

}  // namespace

ClientLauncher::~ClientLauncher() {
    // Clients still running keep running; we only let go of our descriptors.
    for (auto& [pid, child] : children_)
        if (child.exitDescriptor >= 0)
            ::close(child.exitDescriptor);
}

void ClientLauncher::Start(const ClientCommand& command, ClientProcessInfo& info) {
    info = ClientProcessInfo{};
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);

    // Its own session; no signal mask or handler of ours.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Exec resets caught signals by itself but leaves ignored ones ignored, so without this a
    // client would inherit, say, an ignored SIGPIPE.
    for (int s : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The actions run in the order they are added: the folder changes first, then the descriptors
    // from 3 up are closed.
    posix_spawn_file_actions_addchdir_np(&actions, command.directory.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (command.ownStreams) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }

    // A copy, because argv wants writable char pointers. The strings must stay unmoved until the
    // spawn call is over.
    std::vector<std::string> arguments = command.arguments;
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Our environment, with the command's own variables in place of ours of those names.
    std::vector<std::string> variables = command.environment;
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    for (char** e = environ; *e; ++e) {
        // Both sides are cut just after the "=", so whole names are compared: our "WINEPREFIX=/a"
        // gives way to "WINEPREFIX=/b", while "WINE=x" stays.
        const std::string_view ours(*e);
        bool replaced = false;
        for (const std::string& v : command.environment)
            replaced =
                replaced || ours.substr(0, ours.find('=') + 1) == v.substr(0, v.find('=') + 1);
        if (!replaced)
            envp.push_back(*e);
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, command.program.c_str(), &actions, &attributes,
                                     argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        throw LaunchError(command.executable, Message(std::strerror(result)),
                          result == ENOENT || result == ENOTDIR);

    Child child;
    child.exitDescriptor = OpenExitDescriptor(pid);
    // The system may reuse the id of a client already reaped; its old record is replaced here.
    children_[pid] = child;
    info.processId = pid;
}

bool ClientLauncher::Reap(std::int64_t processId) {
    const auto it = children_.find(processId);
    if (it == children_.end())
        return false;
    Child& child = it->second;
    // Once reaped, the id is free for another process, so it is not waited for again.
    if (child.ended)
        return true;
    int status = 0;
    const pid_t done = ::waitpid(static_cast<pid_t>(processId), &status, WNOHANG);
    if (done == 0)
        return false;
    child.ended = true;
    // waitpid fails when there is no such child left to wait for; that counts as ended, with code
    // 0.
    child.exitCode = done < 0 ? 0 : ExitStatus(status);
    if (child.exitDescriptor >= 0) {
        ::close(child.exitDescriptor);
        // Keeps the destructor from closing a number that may by then belong to another file.
        child.exitDescriptor = -1;
    }
    return true;
}

ClientStatus ClientLauncher::WaitForEnd(const ClientProcessInfo& info) {
    const auto it = children_.find(info.processId);
    if (it == children_.end())
        return {};
    if (!it->second.ended) {
        int status = 0;
        pid_t done;
        do {
            // A signal handler can interrupt the wait, which then starts again.
            done = ::waitpid(static_cast<pid_t>(info.processId), &status, 0);
        } while (done < 0 && errno == EINTR);
        it->second.ended = true;
        it->second.exitCode = done < 0 ? 0 : ExitStatus(status);
        if (it->second.exitDescriptor >= 0) {
            ::close(it->second.exitDescriptor);
            it->second.exitDescriptor = -1;
        }
    }
    return ClientStatus{false, it->second.exitCode};
}

// The number holds only until Reap or WaitForEnd sees the end, so callers must not keep it beyond
// that.
int ClientLauncher::ExitDescriptor(const ClientProcessInfo& info) const {
    const auto it = children_.find(info.processId);
    return it == children_.end() || it->second.ended ? -1 : it->second.exitDescriptor;
}

}  // namespace brisko
