// The command line's side of the channel on POSIX systems, and what the claim shares
// with it: where the sockets are, and how a window on one is asked.
#include <errno.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cstring>

#include "base/environment.h"
#include "startup/file_probe.h"
#include "startup/instance_posix.h"

namespace brisko {

namespace {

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
        int refused = 0;
        const std::optional<HandOverAnswer> check =
            AskWindow(path, addresses.keys, HandOverRequest::Kind::Check, refused);
        if (!check || check->otherFile || check->status != 0)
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

}  // namespace brisko
