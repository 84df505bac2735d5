// The window's side of the channel on POSIX systems: plain Unix sockets claimed by the
// core (startup/instance_posix.h), watched by Qt's event loop. No Qt network module: it
// would add its libraries to every start of the window.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <list>

#include "startup/instance_posix.h"
#include "ui/single_instance.h"

namespace brisko {

namespace {

// More connections at once than this are turned away: no start needs them.
constexpr std::size_t kMaxConnections = 16;

}  // namespace

struct SingleInstance::Private {
    struct Connection {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
        std::string bytes;
    };

    InstanceClaim claim;
    std::vector<QSocketNotifier*> listeners;  // one for each of the claim's sockets
    std::list<Connection> connections;

    void Close(std::list<Connection>::iterator connection) {
        connection->notifier->setEnabled(false);
        connection->notifier->deleteLater();  // it may be the one whose signal runs now
        ::close(connection->fd);
        connections.erase(connection);
    }

    // Reads what has arrived, never more than a request can hold: a connection that sends
    // more, or ends before its line feed, is dropped. A whole request is answered (a --run
    // when the client has ended; other connections are served meanwhile).
    void Read(SingleInstance& self, std::list<Connection>::iterator connection) {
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
            connection->notifier->setEnabled(false);
            const HandOverAnswer answer =
                self.Answer(DecodeRequest(std::string_view(connection->bytes).substr(0, end)));
            Send(connection->fd, EncodeAnswer(answer));
            return Close(connection);
        }
    }

    // Accepts the connections of the claim's sockets, as they are now.
    void Listen(SingleInstance& self) {
        for (QSocketNotifier* notifier : listeners) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        listeners.clear();
        std::vector<int> sockets = claim.listening;
        if (claim.windowListening >= 0)
            sockets.push_back(claim.windowListening);
        for (const int listening : sockets) {
            auto* notifier = new QSocketNotifier(listening, QSocketNotifier::Read, &self);
            listeners.push_back(notifier);
            QObject::connect(
                notifier, &QSocketNotifier::activated, &self, [this, &self, listening] {
                    while (true) {
                        const int fd =
                            ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                        if (fd < 0)
                            return;  // none waiting (EAGAIN), or one that gave up meanwhile
                        ucred peer{};
                        socklen_t size = sizeof peer;
                        // The folder admits nobody else; a peer of another user is refused anyway.
                        if (connections.size() >= kMaxConnections ||
                            ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
                            peer.uid != ::geteuid()) {
                            ::close(fd);
                            continue;
                        }
                        connections.push_back(
                            {fd, new QSocketNotifier(fd, QSocketNotifier::Read, &self), {}});
                        const auto connection = std::prev(connections.end());
                        QObject::connect(connection->notifier, &QSocketNotifier::activated, &self,
                                         [this, &self, connection] { Read(self, connection); });
                    }
                });
        }
    }

    static void Send(int fd, std::string_view bytes) {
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
};

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>()) {}

SingleInstance::~SingleInstance() {
    while (!d_->connections.empty()) d_->Close(d_->connections.begin());
    ReleaseInstance(d_->claim);
}

const Message& SingleInstance::problem() const {
    return d_->claim.problem;
}

SingleInstance::Claim SingleInstance::ClaimFile(const std::string& settingsFile) {
    settingsFile_ = settingsFile;
    d_->claim = ClaimInstance(settingsFile);
    switch (d_->claim.outcome) {
        case InstanceClaim::Outcome::AnotherRuns:
            return Claim::AnotherRuns;
        case InstanceClaim::Outcome::Unguarded:
            return Claim::Unguarded;
        case InstanceClaim::Outcome::Claimed:
            break;
    }
    d_->Listen(*this);
    WatchFile();
    return Claim::Claimed;
}

void SingleInstance::FollowFile() {
    std::vector<int> retired;
    switch (RebindInstance(d_->claim, settingsFile_, retired)) {
        case InstanceClaim::Rebind::Unchanged:
            break;
        case InstanceClaim::Rebind::Busy:
            retry_->start();
            break;
        case InstanceClaim::Rebind::Changed:
            d_->Listen(*this);
            break;
    }
    for (const int fd : retired) ::close(fd);  // watched no more
}

}  // namespace brisko
