#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "base/environment.h"
#include "startup/file_probe.h"
#include "startup/instance_posix.h"

namespace brisko {

namespace {

constexpr int kAnswerMs = 5000;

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

bool FillSocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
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

// The claim lock, taken: its descriptor, or -1 (errno set).
int TakeClaimLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    // A start that hangs while it holds the lock must not stop every later one for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() > deadline) {
            const int error = errno == EWOULDBLOCK ? ETIMEDOUT : errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return fd;
}

InstanceClaim Unguarded(InstanceClaim claim, Message problem) {
    for (const int fd : claim.listening) ::close(fd);
    for (const std::string& path : claim.sockets) ::unlink(path.c_str());
    claim.listening.clear();
    claim.sockets.clear();
    claim.socketFiles.clear();
    claim.outcome = InstanceClaim::Outcome::Unguarded;
    claim.problem = std::move(problem);
    return claim;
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

int ConnectToWindow(const std::string& socketPath) {
    sockaddr_un address;
    if (!FillSocketAddress(socketPath, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::optional<HandOverAnswer> Exchange(int socket, const HandOverRequest& request, int timeoutMs) {
    if (!SendAll(socket, EncodeRequest(request)))
        return std::nullopt;
    ::shutdown(socket, SHUT_WR);
    std::string answer;
    char buffer[4096];
    while (answer.size() <= kMaxAnswerBytes) {
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return HandOverAnswer{1, Message("No answer from the Brisko window")};
        const ssize_t n = ::read(socket, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return DecodeAnswer(answer);
}

std::optional<HandOverAnswer> HandOver(const std::string& settingsFile,
                                       const HandOverRequest& request) {
    // No private runtime folder: then no window can be open either, since a window
    // refuses to run without one.
    const InstanceAddresses addresses = AddressesFor(settingsFile);
    HandOverRequest forThisFile = request;
    forThisFile.keys = addresses.keys;
    for (const std::string& path : addresses.names) {
        const int fd = ConnectToWindow(path);
        if (fd < 0)
            continue;  // none there, or one that died
        // A --run is answered when the client ends, so there is no deadline: a window that
        // ends closes the connection, and that ends the wait.
        std::optional<HandOverAnswer> answer = Exchange(fd, forThisFile);
        ::close(fd);
        if (answer && answer->otherFile)
            continue;
        if (!answer)
            throw BriskoError(Message("The Brisko window open on ")
                                  .Path(settingsFile)
                                  .Text(" ended before it answered"));
        return answer;
    }
    return std::nullopt;
}

InstanceClaim ClaimInstance(const std::string& settingsFile) {
    InstanceClaim claim;
    const InstanceAddresses addresses = AddressesFor(settingsFile);
    if (addresses.problem)
        return Unguarded(std::move(claim), *addresses.problem);
    claim.claimLock = addresses.claimLock;
    const int lock = TakeClaimLock(claim.claimLock);
    if (lock < 0)
        return Unguarded(std::move(claim), Message("Unable to take the lock ")
                                               .Path(claim.claimLock)
                                               .Text(std::string(": ") + std::strerror(errno)));
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }  // closing lets the flock go
    } unlock{lock};

    for (const std::string& path : addresses.names) {
        const int fd = ConnectToWindow(path);
        if (fd >= 0) {
            const std::optional<HandOverAnswer> answer = Exchange(fd, HandOverRequest{}, kAnswerMs);
            ::close(fd);
            if (answer) {
                claim.outcome = InstanceClaim::Outcome::AnotherRuns;
                return claim;
            }
            // It was closing as we asked: the file is free now.
        } else if (errno != ENOENT && errno != ECONNREFUSED) {
            return Unguarded(std::move(claim), Message("Unable to reach ")
                                                   .Path(path)
                                                   .Text(std::string(": ") + std::strerror(errno)));
        }
    }
    for (const std::string& path : addresses.names) {
        ::unlink(path.c_str());  // left by a Brisko that died: nobody listens on it
        sockaddr_un address;
        FillSocketAddress(path, address);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        struct stat bound {};
        if (fd >= 0) {
            claim.listening.push_back(fd);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::lstat(path.c_str(), &bound) == 0) {
                claim.sockets.push_back(path);
                claim.socketFiles.push_back(bound.st_ino);
            }
        }
        if (fd < 0 || claim.sockets.size() != claim.listening.size() || ::listen(fd, 16) != 0)
            return Unguarded(std::move(claim), Message("Unable to listen on ")
                                                   .Path(path)
                                                   .Text(std::string(": ") + std::strerror(errno)));
    }
    claim.outcome = InstanceClaim::Outcome::Claimed;
    return claim;
}

void ReleaseInstance(InstanceClaim& claim) {
    if (claim.listening.empty())
        return;
    const int lock = TakeClaimLock(claim.claimLock);
    // A socket whose name another window has taken over since is that window's now.
    for (std::size_t i = 0; i < claim.sockets.size(); ++i) {
        struct stat st {};
        if (::lstat(claim.sockets[i].c_str(), &st) == 0 && st.st_ino == claim.socketFiles[i])
            ::unlink(claim.sockets[i].c_str());
    }
    for (const int fd : claim.listening) ::close(fd);
    if (lock >= 0)
        ::close(lock);
    claim.sockets.clear();
    claim.socketFiles.clear();
    claim.listening.clear();
}

}  // namespace brisko
