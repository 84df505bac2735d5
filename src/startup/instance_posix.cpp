#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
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

// The claim lock, taken within `waitMs`: its descriptor, or -1 (errno set; ETIMEDOUT when
// another process held it all that time).
int TakeClaimLock(const std::string& path, int waitMs = kAnswerMs) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    // A start that hangs while it holds the lock must not stop every later one for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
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

constexpr std::string_view kWindowSuffix = ".window";

// A listening socket at `path`, made after removing whatever the path held (unless
// `replace` is false: then a path taken fails with EADDRINUSE): its descriptor and the
// socket file's number, or -1.
int ListenAt(const std::string& path, ino_t& made, bool replace = true) {
    if (replace)
        ::unlink(path.c_str());
    sockaddr_un address;
    FillSocketAddress(path, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    struct stat bound {};
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::lstat(path.c_str(), &bound) != 0 || ::listen(fd, 16) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    made = bound.st_ino;
    return fd;
}

// Asks the window at `path` `kind` for the file whose keys are `keys`: its answer, or
// none. `refused`: no connection could be made, and why (an errno), else 0.
std::optional<HandOverAnswer> Ask(const std::string& path, const std::vector<std::string>& keys,
                                  HandOverRequest::Kind kind, int& refused) {
    const int fd = ConnectToWindow(path);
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

// Who answers at `path` for the file whose keys are `keys`. A window that says it is on
// another file (its socket is named after a number that its file no longer has), or that
// ends as we ask, is nobody; so is a socket left by a Brisko that died.
// (Dead: a socket file that nothing listens on.)
enum class Listener { Nobody, Dead, AWindowOnTheFile, Unreachable };
Listener WhoAnswers(const std::string& path, const std::vector<std::string>& keys,
                    HandOverRequest::Kind kind) {
    int refused = 0;
    const std::optional<HandOverAnswer> answer = Ask(path, keys, kind, refused);
    if (refused)
        return refused == ENOENT         ? Listener::Nobody
               : refused == ECONNREFUSED ? Listener::Dead
                                         : Listener::Unreachable;
    return answer && !answer->otherFile ? Listener::AWindowOnTheFile : Listener::Nobody;
}

// Whether the window at a window socket says it is on the file: one that does not answer
// in time is on another, or a start on any file would wait for it. `dead`: nothing
// listens there (left by a Brisko that died).
bool OnTheFile(const std::string& windowSocket, const std::vector<std::string>& keys,
               HandOverRequest::Kind kind, bool* dead = nullptr) {
    int refused = 0;
    const std::optional<HandOverAnswer> answer = Ask(windowSocket, keys, kind, refused);
    if (dead)
        *dead = refused == ECONNREFUSED;
    return answer && !answer->otherFile && answer->status == 0;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Listens on a window socket of a name nobody has in `folder`.
bool ListenAsAWindow(InstanceClaim& claim, const std::string& folder) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name =
            AddressKey(std::to_string(random()) + "-" + std::to_string(random()) + "-" +
                       std::to_string(::getpid()));
        const std::string path = folder + "/brisko-" + name + std::string(kWindowSuffix);
        ino_t made = 0;
        const int fd = ListenAt(path, made, false);
        if (fd >= 0) {
            claim.windowListening = fd;
            claim.windowSocket = path;
            claim.windowSocketFile = made;
            return true;
        }
        if (errno != EADDRINUSE)
            return false;
    }
    return false;
}

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

InstanceClaim Unguarded(InstanceClaim claim, Message problem) {
    if (claim.windowListening >= 0) {
        ::close(claim.windowListening);
        ::unlink(claim.windowSocket.c_str());
        claim.windowListening = -1;
    }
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
    if (addresses.claimLock.empty())
        return std::nullopt;
    // No window under the file's names: one may be on it still under its old number. Each
    // window is asked only whether it is on this file (one that ends meanwhile has been
    // handed nothing), and the request goes to the one that is.
    for (const std::string& path : WindowSockets(FolderOf(addresses.claimLock))) {
        if (!OnTheFile(path, addresses.keys, HandOverRequest::Kind::Check))
            continue;
        const int fd = ConnectToWindow(path);
        if (fd < 0)
            return std::nullopt;
        std::optional<HandOverAnswer> answer = Exchange(fd, forThisFile);
        ::close(fd);
        if (!answer)
            throw BriskoError(Message("The Brisko window open on ")
                                  .Path(settingsFile)
                                  .Text(" ended before it answered"));
        if (answer->otherFile)
            return std::nullopt;  // its file changed again between the two questions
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
        // Asked to the front: a window on another file, or one closing as we asked, leaves
        // the file to us.
        const Listener listener = WhoAnswers(path, addresses.keys, HandOverRequest::Kind::Front);
        if (listener == Listener::AWindowOnTheFile) {
            claim.outcome = InstanceClaim::Outcome::AnotherRuns;
            return claim;
        }
        if (listener == Listener::Unreachable)
            return Unguarded(std::move(claim), Message("Unable to reach ")
                                                   .Path(path)
                                                   .Text(std::string(": ") + std::strerror(errno)));
    }
    // A window on the file that has not heard yet of its new number (another program's
    // save just replaced it) answers on its own socket; the others say they are on
    // another file. One left by a Brisko that died is removed: windows make theirs under
    // this lock, so none is being made now.
    const std::string folder = FolderOf(claim.claimLock);
    for (const std::string& path : WindowSockets(folder)) {
        bool dead = false;
        if (OnTheFile(path, addresses.keys, HandOverRequest::Kind::Front, &dead)) {
            claim.outcome = InstanceClaim::Outcome::AnotherRuns;
            return claim;
        }
        if (dead)
            ::unlink(path.c_str());
    }
    if (!ListenAsAWindow(claim, folder))
        return Unguarded(std::move(claim), Message("Unable to listen on a socket in ")
                                               .Path(folder)
                                               .Text(std::string(": ") + std::strerror(errno)));
    for (const std::string& path : addresses.names) {
        // What the path holds is left by a Brisko that died, or named after a number that
        // the file of the window listening there no longer has.
        ino_t made = 0;
        const int fd = ListenAt(path, made);
        if (fd < 0)
            return Unguarded(std::move(claim), Message("Unable to listen on ")
                                                   .Path(path)
                                                   .Text(std::string(": ") + std::strerror(errno)));
        claim.listening.push_back(fd);
        claim.sockets.push_back(path);
        claim.socketFiles.push_back(made);
    }
    claim.outcome = InstanceClaim::Outcome::Claimed;
    return claim;
}

InstanceClaim::Rebind RebindInstance(InstanceClaim& claim, const std::string& settingsFile,
                                     std::vector<int>& retired) {
    const auto current = [&] {
        InstanceAddresses now = AddressesFor(settingsFile);
        // A file that is not there as itself for the moment (being replaced, say) keeps
        // its names until it is back.
        if (now.problem || now.names.size() != 2)
            now.names = claim.sockets;
        return now;
    };
    if (claim.listening.empty() || current().names == claim.sockets)
        return InstanceClaim::Rebind::Unchanged;
    // Never wait for the lock: the start that holds it may be asking this window.
    const int lock = TakeClaimLock(claim.claimLock, 0);
    if (lock < 0)
        return InstanceClaim::Rebind::Busy;
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};

    const InstanceAddresses now = current();  // it may have changed again meanwhile
    std::vector<std::string> sockets;
    std::vector<int> listening;
    std::vector<ino_t> socketFiles;
    for (const std::string& path : now.names) {
        const auto mine = std::find(claim.sockets.begin(), claim.sockets.end(), path);
        if (mine != claim.sockets.end()) {
            const std::size_t i = static_cast<std::size_t>(mine - claim.sockets.begin());
            sockets.push_back(path);
            listening.push_back(claim.listening[i]);
            socketFiles.push_back(claim.socketFiles[i]);
            continue;
        }
        // A window that answers for this file there keeps its socket: two on one file
        // are not made one by taking it; any other is ours to replace.
        const Listener there = WhoAnswers(path, now.keys, HandOverRequest::Kind::Check);
        if (there != Listener::Nobody && there != Listener::Dead)
            continue;
        ino_t made = 0;
        const int fd = ListenAt(path, made);
        if (fd < 0)
            continue;  // the names left serve until the next change
        sockets.push_back(path);
        listening.push_back(fd);
        socketFiles.push_back(made);
    }
    // A name the file has no longer is given up; its socket file is removed only while it
    // is the one we made.
    for (std::size_t i = 0; i < claim.sockets.size(); ++i) {
        if (Contains(sockets, claim.sockets[i]))
            continue;
        struct stat st {};
        if (::lstat(claim.sockets[i].c_str(), &st) == 0 && st.st_ino == claim.socketFiles[i])
            ::unlink(claim.sockets[i].c_str());
        retired.push_back(claim.listening[i]);
    }
    if (sockets == claim.sockets)
        return InstanceClaim::Rebind::Unchanged;
    claim.sockets = std::move(sockets);
    claim.listening = std::move(listening);
    claim.socketFiles = std::move(socketFiles);
    return InstanceClaim::Rebind::Changed;
}

void ReleaseInstance(InstanceClaim& claim) {
    if (claim.listening.empty() && claim.windowListening < 0)
        return;
    const int lock = TakeClaimLock(claim.claimLock);
    if (claim.windowListening >= 0) {
        struct stat st {};
        if (::lstat(claim.windowSocket.c_str(), &st) == 0 && st.st_ino == claim.windowSocketFile)
            ::unlink(claim.windowSocket.c_str());
        ::close(claim.windowListening);
        claim.windowListening = -1;
    }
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
