// The command line's side of the channel on POSIX systems, and what the claim shares
// with it: where the sockets are, and how a window on one is asked.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/environment.h"
#include "startup/file_probe.h"
#include "startup/instance_posix.h"

namespace brisko {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kWindowSuffix = ".window";

std::string UserName() {
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return entry->pw_name;
    return std::to_string(::geteuid());
}

// A folder that only this user may use: ours, no link, nobody else may read, write or
// enter it. An empty answer means it will do.
std::string Unfit(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return folder + " cannot be read (" + std::strerror(errno) + ")";
    if (!S_ISDIR(st.st_mode))
        return folder + " is not a folder";
    if (st.st_uid != ::geteuid())
        return folder + " belongs to another user";
    if ((st.st_mode & 0077) != 0)
        return folder + " may be used by other users (mode " +
               std::to_string((st.st_mode >> 6) & 7) + std::to_string((st.st_mode >> 3) & 7) +
               std::to_string(st.st_mode & 7) + ")";
    return {};
}

bool SendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

}  // namespace

std::optional<std::string> RuntimeFolder(Message& problem) {
    std::string reasons;
    const std::string given = EnvironmentValue("XDG_RUNTIME_DIR");
    if (given.empty()) {
        reasons = "XDG_RUNTIME_DIR is not set";
    } else if (given[0] != '/') {
        reasons = "XDG_RUNTIME_DIR is not an absolute path";
    } else {
        reasons = Unfit(given);
        if (reasons.empty())
            return given;
    }
    const std::string own = "/tmp/runtime-" + UserName();
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        reasons += std::string(", and ") + own + " cannot be made (" + std::strerror(errno) + ")";
    } else {
        const std::string unfit = Unfit(own);
        if (unfit.empty())
            return own;
        reasons += ", and " + unfit;
    }
    problem = Message(
        "Brisko has no private folder for the socket that keeps it to one window "
        "per settings file: ");
    problem.Path(reasons).Text(". Set XDG_RUNTIME_DIR to a folder of your own with mode 0700.");
    return std::nullopt;
}

bool FillSocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

InstanceAddresses AddressesFor(const std::string& settingsFile) {
    InstanceAddresses addresses;
    Message problem;
    const std::optional<std::string> folder = RuntimeFolder(problem);
    if (!folder) {
        addresses.problem = problem;
        return addresses;
    }
    addresses.claimLock = *folder + "/brisko-claim.lock";
    std::vector<std::string> identities;
    const std::string place = FileIdentity(settingsFile);
    if (!place.empty())
        identities.push_back("place:" + place);
    struct stat st {};
    if (::stat(settingsFile.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        identities.push_back("file:" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino));
    for (const std::string& identity : identities) {
        std::string key = AddressKey(identity);
        std::string path = *folder + "/brisko-" + key + ".socket";
        sockaddr_un address;
        if (!FillSocketAddress(path, address)) {
            addresses.names.clear();
            addresses.keys.clear();
            addresses.problem = Message("The runtime folder's path is too long for a socket: ");
            addresses.problem->Path(*folder);
            return addresses;
        }
        addresses.names.push_back(std::move(path));
        addresses.keys.push_back(std::move(key));
    }
    return addresses;
}

std::vector<std::string> WindowSockets(const std::string& runtimeFolder) {
    std::vector<std::string> sockets;
    DIR* folder = ::opendir(runtimeFolder.c_str());
    if (!folder)
        return sockets;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, 7) == "brisko-" && name.size() > kWindowSuffix.size() &&
            name.substr(name.size() - kWindowSuffix.size()) == kWindowSuffix)
            sockets.push_back(runtimeFolder + "/" + std::string(name));
    }
    ::closedir(folder);
    return sockets;
}

int ConnectToWindow(const std::string& socketPath) {
    sockaddr_un address;
    if (!FillSocketAddress(socketPath, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // A window whose queue of starts is full takes nobody in (EAGAIN) until it reads it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerMs);
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const int error = errno == EAGAIN ? ETIMEDOUT : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<HandOverAnswer> Exchange(int socket, const HandOverRequest& request, int timeoutMs) {
    if (!SendAll(socket, EncodeRequest(request)))
        return std::nullopt;
    ::shutdown(socket, SHUT_WR);
    // Until the window's first reply, `timeoutMs`; once it has acknowledged a run, none:
    // the client may run for hours, and a window that ends closes the connection.
    std::optional<Clock::time_point> deadline;
    if (timeoutMs >= 0)
        deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool acknowledged = false;
    std::string answer;
    char buffer[4096];
    while (answer.size() <= kTaken.size() + kMaxAnswerBytes) {
        if (!acknowledged && answer.substr(0, kTaken.size()) == kTaken) {
            acknowledged = true;
            deadline.reset();
            if (request.kind != HandOverRequest::Kind::Run)
                deadline = Clock::now() + std::chrono::milliseconds(kUseAnswerMs);
        }
        int waitMs = -1;
        if (deadline)
            waitMs = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now())
                       .count()));
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return HandOverAnswer{1, Message("No answer from the Brisko window"), false, true};
        const ssize_t n = ::read(socket, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return AnswerIn(answer);
}

std::optional<HandOverAnswer> AskWindow(const std::string& socketPath,
                                        const std::vector<std::string>& keys,
                                        HandOverRequest::Kind kind, int& refused) {
    const int fd = ConnectToWindow(socketPath);
    refused = fd < 0 ? errno : 0;
    if (fd < 0)
        return std::nullopt;
    HandOverRequest request;
    request.kind = kind;
    request.keys = keys;
    std::optional<HandOverAnswer> answer = Exchange(fd, request, kAnswerMs);
    ::close(fd);
    return answer;
}

std::optional<HandOverAnswer> HandOver(const std::string& settingsFile,
                                       const HandOverRequest& request) {
    // No private runtime folder: then no window can be open either, since a window
    // refuses to run without one.
    const InstanceAddresses addresses = AddressesFor(settingsFile);
    HandOverRequest forThisFile = request;
    forThisFile.keys = addresses.keys;
    // The answer of the window at `path`; nothing when none is there, or one on another
    // file. A window that ends closes the connection, and that ends the wait.
    const auto ask = [&](const std::string& path) -> std::optional<HandOverAnswer> {
        const int fd = ConnectToWindow(path);
        if (fd < 0 && errno == ETIMEDOUT)
            return HandOverAnswer{1, NoAnswer(settingsFile)};
        if (fd < 0)
            return std::nullopt;  // none there, or one that died
        std::optional<HandOverAnswer> answer = Exchange(fd, forThisFile, kAnswerMs);
        ::close(fd);
        if (!answer)
            throw BriskoError(Message("The Brisko window open on ")
                                  .Path(settingsFile)
                                  .Text(" ended before it answered"));
        if (answer->unanswered)
            return HandOverAnswer{1, NoAnswer(settingsFile)};
        if (answer->otherFile)
            return std::nullopt;
        return answer;
    };
    for (const std::string& path : addresses.names)
        if (std::optional<HandOverAnswer> answer = ask(path))
            return answer;
    if (addresses.claimLock.empty())
        return std::nullopt;
    // No window under the file's names: one may be on it still under its old number. Each
    // window is asked only whether it is on this file (one that ends meanwhile has been
    // handed nothing, one that does not answer may be on any file), and the request goes
    // to the one that is. Its file may have changed again between the two questions.
    for (const std::string& path : WindowSockets(FolderOf(addresses.claimLock))) {
        int refused = 0;
        const std::optional<HandOverAnswer> check =
            AskWindow(path, addresses.keys, HandOverRequest::Kind::Check, refused);
        if (check && !check->otherFile && !check->unanswered && check->status == 0)
            return ask(path);
    }
    return std::nullopt;
}

}  // namespace brisko
