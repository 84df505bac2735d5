/*
 * Starts programs with posix_spawn and follows them by process id. A child writes to two temporary
 * files, which are read back on request and removed with the object, so output must be fetched
 * before that. Wait reaps the child and keeps its status, which also tells the destructor that
 * there is nothing left to kill. The process queries at the end work on any id, through signal 0
 * or Linux's /proc.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"

extern char** environ;

namespace brisko::test {

namespace {

std::vector<std::string> Environment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& change : changes) {
        const std::string name =
            change.front() == '-' ? change.substr(1) : change.substr(0, change.find('='));
        // The = in the comparison keeps a change to HOME from also removing HOMEPAGE. Erasing
        // before adding leaves one entry per name, so a later change wins over an earlier one.
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
        if (change.front() != '-')
            env.push_back(change);
    }
    return env;
}

std::string TemporaryFile() {
    const char* base = std::getenv("TMPDIR");
    std::string path = std::string(base && *base ? base : "/tmp") + "/brisko-child-XXXXXX";
    // Creates the file and fills in the X's within path. The child's opens rely on the file
    // existing, as they do not pass O_CREAT.
    const int fd = ::mkstemp(path.data());
    if (fd >= 0)
        ::close(fd);
    return path;
}

}  // namespace

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& environment,
                               const std::string& directory)
    : outFile_(TemporaryFile()), errFile_(TemporaryFile()) {
    std::vector<std::string> env = Environment(environment);
    std::vector<char*> envp;
    // These pointers lead into the strings of env, so env must not change until the spawn is over.
    // The same holds for argvStrings.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_TRUNC, 0);
    // Comes after the opens, so a relative TMPDIR is still resolved from our own directory.
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        pid_ = pid;
    else
        status_ = 127;
    posix_spawn_file_actions_destroy(&actions);
}

RunningProgram::~RunningProgram() {
    // Once a status is known the child has been reaped, and its id may belong to another process.
    if (!status_ && pid_ > 0) {
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
        ::waitpid(static_cast<pid_t>(pid_), nullptr, 0);
    }
    ::unlink(outFile_.c_str());
    ::unlink(errFile_.c_str());
}

std::optional<int> RunningProgram::Wait(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!status_) {
        int status = 0;
        // Looks before checking the deadline, so a timeout of 0 still notices a child that has
        // ended. One killed by SIGKILL gives 128 + 9 = 137.
        if (::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

std::string RunningProgram::Output() const {
    return ReadBytes(outFile_);
}

std::string RunningProgram::Errors() const {
    return ReadBytes(errFile_);
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, int timeoutMs,
                      const std::string& directory) {
    RunningProgram running(program, args, environment, directory);
    ProgramRun run;
    if (const std::optional<int> status = running.Wait(timeoutMs)) {
        run.finished = true;
        run.exitStatus = *status;
    }
    // Read while running still exists, since its destructor removes the files; that destructor
    // also kills a program past its deadline.
    run.output = running.Output();
    run.errors = running.Errors();
    return run;
}

bool ProcessExists(long pid) {
    // Signal 0 only checks. EPERM means the process exists but is not ours to signal; ids of 0 or
    // below would address process groups.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool IsZombie(long pid) {
    return ProcessState(pid) == 'Z';
}

char ProcessState(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    std::getline(stat, content);
    // A program's name may itself hold a parenthesis, so the last one counts: in "12 (a) b) S 1"
    // it is at 8 and the state at 10.
    const auto close = content.rfind(')');
    return close == std::string::npos || close + 2 >= content.size() ? '?' : content[close + 2];
}

bool Sleeps(long pid) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    call >> number;
    return number == SYS_clock_nanosleep || number == SYS_nanosleep;
}

}  // namespace brisko::test
