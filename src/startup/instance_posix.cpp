// The claim of a settings file on POSIX systems: Unix sockets in the user's runtime
// folder, served through one epoll descriptor that the window's event loop watches.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <list>
#include <random>
#include <thread>

#include "startup/instance.h"
#include "startup/instance_posix.h"

namespace brisko {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kWindowSuffix = ".window";
// Marks an epoll entry as a listening socket (its descriptor) rather than a connection
// (its number).
constexpr std::uint64_t kListening = std::uint64_t{1} << 63;

// The claim lock, taken within `waitMs`: its descriptor, or -1 (errno set; ETIMEDOUT when
// another process held it all that time).
int TakeClaimLock(const std::string& path, int waitMs = kAnswerMs) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    // A start that hangs while it holds the lock must not stop every later one for good.
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() > deadline) {
            const int error = errno == EWOULDBLOCK ? ETIMEDOUT : errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return fd;
}

struct ClaimLock {
    int fd;
    ~ClaimLock() {
        if (fd >= 0)
            ::close(fd);  // closing lets the flock go
    }
};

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

// Who answers at `path` for the file whose keys are `keys`. A window that says it is on
// another file (its socket is named after a number that its file no longer has), or that
// ends as we ask, is nobody; so is a socket left by a Brisko that died.
// (Dead: a socket file that nothing listens on.)
enum class Listener { Nobody, Dead, AWindowOnTheFile, NoAnswer, Unreachable };
Listener WhoAnswers(const std::string& path, const std::vector<std::string>& keys,
                    HandOverRequest::Kind kind) {
    int refused = 0;
    const std::optional<HandOverAnswer> answer = AskWindow(path, keys, kind, refused);
    if (refused)
        return refused == ENOENT         ? Listener::Nobody
               : refused == ECONNREFUSED ? Listener::Dead
               : refused == ETIMEDOUT    ? Listener::NoAnswer
                                         : Listener::Unreachable;
    if (answer && answer->unanswered)
        return Listener::NoAnswer;
    return answer && !answer->otherFile ? Listener::AWindowOnTheFile : Listener::Nobody;
}

// Whether the window at a window socket says it is on the file: one that does not answer
// in time is on another, or a start on any file would wait for it. `dead`: nothing
// listens there (left by a Brisko that died).
bool OnTheFile(const std::string& windowSocket, const std::vector<std::string>& keys,
               HandOverRequest::Kind kind, bool* dead = nullptr) {
    int refused = 0;
    const std::optional<HandOverAnswer> answer = AskWindow(windowSocket, keys, kind, refused);
    if (dead)
        *dead = refused == ECONNREFUSED;
    return answer && !answer->otherFile && answer->status == 0;
}

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

void Send(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return;  // a command line that reads nothing gets nothing
            continue;
        }
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

struct InstanceClaim::Parts {
    struct Socket {
        int fd = -1;  // non-blocking, listening, close-on-exec
        std::string path;
        ino_t made = 0;  // what the path held when it was made
    };
    struct Connection {
        std::uint64_t id = 0;
        int fd = -1;
        std::string bytes;
        Clock::time_point since;
        bool taken = false;  // read whole and given to the window
    };

    std::string settingsFile;
    Message problem;
    std::string claimLock;
    int ready = -1;             // the epoll descriptor
    std::vector<Socket> names;  // under the file's names, as far as this window has them
    // The window's own socket, whatever file it is on: a start that finds no window under
    // the file's names asks each of these.
    Socket window;
    std::list<Connection> connections;
    std::uint64_t nextId = 1;

    void Watch(int fd, std::uint64_t tag) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = tag;
        ::epoll_ctl(ready, EPOLL_CTL_ADD, fd, &event);
    }
    void Unwatch(int fd) { ::epoll_ctl(ready, EPOLL_CTL_DEL, fd, nullptr); }

    // Listens on a window socket of a name nobody has in `folder`.
    bool ListenAsAWindow(const std::string& folder) {
        std::random_device random;
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::string name =
                AddressKey(std::to_string(random()) + "-" + std::to_string(random()) + "-" +
                           std::to_string(::getpid()));
            const std::string path = folder + "/brisko-" + name + std::string(kWindowSuffix);
            ino_t made = 0;
            const int fd = ListenAt(path, made, false);
            if (fd >= 0) {
                window = {fd, path, made};
                Watch(fd, kListening | static_cast<std::uint64_t>(fd));
                return true;
            }
            if (errno != EADDRINUSE)
                return false;
        }
        return false;
    }

    // Closes a socket of ours; its file is removed while it is the one we made (a name
    // that another window has taken over since is that window's now).
    void CloseSocket(Socket& socket) {
        if (socket.fd < 0)
            return;
        struct stat st {};
        if (::lstat(socket.path.c_str(), &st) == 0 && st.st_ino == socket.made)
            ::unlink(socket.path.c_str());
        Unwatch(socket.fd);
        ::close(socket.fd);
        socket.fd = -1;
    }

    void CloseEverything() {
        while (!connections.empty()) Close(connections.begin());
        CloseSocket(window);
        for (Socket& socket : names) CloseSocket(socket);
        names.clear();
        if (ready >= 0)
            ::close(ready);
        ready = -1;
    }

    Outcome Unguarded(Message why) {
        CloseEverything();
        problem = std::move(why);
        return Outcome::Unguarded;
    }

    void Close(std::list<Connection>::iterator connection) {
        if (!connection->taken)
            Unwatch(connection->fd);
        ::close(connection->fd);
        connections.erase(connection);
    }

    // The connections whose request has not come whole yet, oldest first.
    std::size_t Waiting() const {
        return static_cast<std::size_t>(std::count_if(
            connections.begin(), connections.end(), [](const Connection& c) { return !c.taken; }));
    }

    void DropIdle() {
        const auto now = Clock::now();
        for (auto c = connections.begin(); c != connections.end();) {
            const auto next = std::next(c);
            if (!c->taken && now - c->since >= std::chrono::milliseconds(kIdleMs))
                Close(c);
            c = next;
        }
    }

    void Accept(int listening) {
        while (true) {
            const int fd = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;  // none waiting (EAGAIN), or one that gave up meanwhile
            ucred peer{};
            socklen_t size = sizeof peer;
            // The folder admits nobody else; a peer of another user is refused anyway.
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
                peer.uid != ::geteuid()) {
                ::close(fd);
                continue;
            }
            // Starts that send nothing take no room from one that does: the one that has
            // waited longest goes.
            if (Waiting() >= kMaxWaitingStarts)
                Close(std::find_if(connections.begin(), connections.end(),
                                   [](const Connection& c) { return !c.taken; }));
            connections.push_back({nextId++, fd, {}, Clock::now(), false});
            Watch(fd, connections.back().id);
        }
    }

    // Reads what has arrived, never more than a request can hold: a connection that sends
    // more, or ends before its line feed, is dropped. A whole request is answered here or
    // given to the window.
    void Read(std::list<Connection>::iterator connection, std::vector<Request>& requests) {
        char buffer[1024];
        while (true) {
            const std::size_t room = kMaxRequestBytes - connection->bytes.size();
            if (room == 0)
                return Close(connection);
            const ssize_t n = ::read(connection->fd, buffer, std::min(sizeof buffer, room));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0)
                return Close(connection);
            connection->bytes.append(buffer, static_cast<std::size_t>(n));
            const std::size_t end = connection->bytes.find('\n');
            if (end == std::string::npos)
                continue;
            const std::optional<HandOverRequest> request =
                DecodeRequest(std::string_view(connection->bytes).substr(0, end));
            if (const std::optional<HandOverAnswer> answer =
                    AnswerWithoutWindow(request, settingsFile)) {
                Send(connection->fd, EncodeAnswer(*answer));
                return Close(connection);
            }
            // A start that has given up meanwhile (its window was stopped, say) is handed
            // nothing; one that waits hears at once that its request is taken.
            pollfd p{connection->fd, 0, 0};
            if (::poll(&p, 1, 0) != 0)
                return Close(connection);  // POLLHUP: it has closed its end
            if (request->kind != HandOverRequest::Kind::Front)
                Send(connection->fd, kTaken);
            connection->taken = true;
            Unwatch(connection->fd);
            requests.push_back({connection->id, *request});
            return;
        }
    }
};

InstanceClaim::InstanceClaim() : parts_(std::make_unique<Parts>()) {}

InstanceClaim::~InstanceClaim() {
    Release();
}

const Message& InstanceClaim::problem() const {
    return parts_->problem;
}

std::intptr_t InstanceClaim::ReadyHandle() const {
    return parts_->ready;
}

InstanceClaim::Outcome InstanceClaim::Claim(const std::string& settingsFile) {
    Parts& p = *parts_;
    p.settingsFile = settingsFile;
    const InstanceAddresses addresses = AddressesFor(settingsFile);
    if (addresses.problem)
        return p.Unguarded(*addresses.problem);
    p.claimLock = addresses.claimLock;
    const ClaimLock lock{TakeClaimLock(p.claimLock)};
    if (lock.fd < 0)
        return p.Unguarded(Message("Unable to take the lock ")
                               .Path(p.claimLock)
                               .Text(std::string(": ") + std::strerror(errno)));

    for (const std::string& path : addresses.names) {
        // Asked to the front: a window on another file, or one closing as we asked, leaves
        // the file to us.
        const Listener listener = WhoAnswers(path, addresses.keys, HandOverRequest::Kind::Front);
        if (listener == Listener::AWindowOnTheFile)
            return Outcome::AnotherRuns;
        if (listener == Listener::NoAnswer) {
            p.problem = NoAnswer(settingsFile);
            return Outcome::NoAnswer;
        }
        if (listener == Listener::Unreachable)
            return p.Unguarded(Message("Unable to reach ")
                                   .Path(path)
                                   .Text(std::string(": ") + std::strerror(errno)));
    }
    // A window on the file that has not heard yet of its new number (another program's
    // save just replaced it) answers on its own socket; the others say they are on
    // another file. One left by a Brisko that died is removed: windows make theirs under
    // this lock, so none is being made now.
    const std::string folder = FolderOf(p.claimLock);
    for (const std::string& path : WindowSockets(folder)) {
        bool dead = false;
        if (OnTheFile(path, addresses.keys, HandOverRequest::Kind::Front, &dead))
            return Outcome::AnotherRuns;
        if (dead)
            ::unlink(path.c_str());
    }
    p.ready = ::epoll_create1(EPOLL_CLOEXEC);
    if (p.ready < 0 || !p.ListenAsAWindow(folder))
        return p.Unguarded(Message("Unable to listen on a socket in ")
                               .Path(folder)
                               .Text(std::string(": ") + std::strerror(errno)));
    for (const std::string& path : addresses.names) {
        // What the path holds is left by a Brisko that died, or named after a number that
        // the file of the window listening there no longer has.
        ino_t made = 0;
        const int fd = ListenAt(path, made);
        if (fd < 0)
            return p.Unguarded(Message("Unable to listen on ")
                                   .Path(path)
                                   .Text(std::string(": ") + std::strerror(errno)));
        p.names.push_back({fd, path, made});
        p.Watch(fd, kListening | static_cast<std::uint64_t>(fd));
    }
    return Outcome::Claimed;
}

std::vector<InstanceClaim::Request> InstanceClaim::Serve() {
    Parts& p = *parts_;
    std::vector<Request> requests;
    if (p.ready < 0)
        return requests;
    epoll_event events[32];
    const int n = ::epoll_wait(p.ready, events, 32, 0);
    for (int i = 0; i < n; ++i) {
        const std::uint64_t tag = events[i].data.u64;
        if (tag & kListening) {
            p.Accept(static_cast<int>(tag & ~kListening));
            continue;
        }
        const auto connection =
            std::find_if(p.connections.begin(), p.connections.end(),
                         [&](const Parts::Connection& c) { return c.id == tag; });
        if (connection != p.connections.end() && !connection->taken)
            p.Read(connection, requests);
    }
    p.DropIdle();
    return requests;
}

int InstanceClaim::NextDeadlineMs() const {
    const auto now = Clock::now();
    long long next = -1;
    for (const Parts::Connection& c : parts_->connections) {
        if (c.taken)
            continue;
        const long long left = std::chrono::ceil<std::chrono::milliseconds>(
                                   c.since + std::chrono::milliseconds(kIdleMs) - now)
                                   .count();
        next = next < 0 ? std::max(0LL, left) : std::min(next, std::max(0LL, left));
    }
    return static_cast<int>(next);
}

void InstanceClaim::Answer(std::uint64_t connection, const HandOverAnswer& answer) {
    Parts& p = *parts_;
    const auto it = std::find_if(p.connections.begin(), p.connections.end(),
                                 [&](const Parts::Connection& c) { return c.id == connection; });
    if (it == p.connections.end())
        return;
    Send(it->fd, EncodeAnswer(answer));
    p.Close(it);
}

InstanceClaim::Rebind InstanceClaim::Follow() {
    Parts& p = *parts_;
    std::vector<std::string> have;
    for (const Parts::Socket& socket : p.names) have.push_back(socket.path);
    const auto current = [&] {
        InstanceAddresses now = AddressesFor(p.settingsFile);
        // A file that is not there as itself for the moment (being replaced, say) keeps
        // its names until it is back.
        if (now.problem || now.names.size() != 2)
            now.names = have;
        return now;
    };
    if (p.names.empty() || current().names == have)
        return Rebind::Unchanged;
    // Never wait for the lock: the start that holds it may be asking this window.
    const ClaimLock lock{TakeClaimLock(p.claimLock, 0)};
    if (lock.fd < 0)
        return Rebind::Busy;

    const InstanceAddresses now = current();  // it may have changed again meanwhile
    std::vector<Parts::Socket> names;
    for (const std::string& path : now.names) {
        const auto mine = std::find(have.begin(), have.end(), path);
        if (mine != have.end()) {
            names.push_back(p.names[static_cast<std::size_t>(mine - have.begin())]);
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
        names.push_back({fd, path, made});
        p.Watch(fd, kListening | static_cast<std::uint64_t>(fd));
    }
    // A name the file has no longer is given up.
    for (Parts::Socket& socket : p.names)
        if (std::none_of(names.begin(), names.end(),
                         [&](const Parts::Socket& kept) { return kept.fd == socket.fd; }))
            p.CloseSocket(socket);
    std::vector<std::string> paths;
    for (const Parts::Socket& socket : names) paths.push_back(socket.path);
    p.names = std::move(names);
    return paths == have ? Rebind::Unchanged : Rebind::Changed;
}

void InstanceClaim::Release() {
    Parts& p = *parts_;
    if (p.ready < 0)
        return;
    const ClaimLock lock{TakeClaimLock(p.claimLock)};
    p.CloseEverything();
}

}  // namespace brisko
