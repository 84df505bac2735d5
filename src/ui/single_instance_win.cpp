// The window's side of the channel on Windows: named pipes through Qt's local server,
// each admitting its own user only. The command line's side (startup/instance_channel_win)
// speaks to them with the plain pipe functions.
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "ui/path_name.h"
#include "ui/single_instance.h"

namespace brisko {

namespace {

constexpr int kAnswerMs = 5000;

// Asks the window listening on `name` to the front (or, for a check, only whether it is
// on the file); false when none answers, or one on another file.
bool TellTheOneRunning(const QString& name, const std::vector<std::string>& keys,
                       HandOverRequest::Kind kind = HandOverRequest::Kind::Front) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    HandOverRequest front;
    front.kind = kind;
    front.keys = keys;
    socket.write(QByteArray::fromStdString(EncodeRequest(front)));
    socket.waitForBytesWritten(kAnswerMs);
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(kAnswerMs)) {
    }
    const std::optional<HandOverAnswer> answer = DecodeAnswer(socket.readAll().toStdString());
    return answer && !answer->otherFile;
}

}  // namespace

struct SingleInstance::Private {
    std::vector<std::unique_ptr<QLocalServer>> servers;
    std::vector<std::string> names;  // what each server listens on
    Message problem;
    int connections = 0;

    bool Listen(SingleInstance& self, const std::string& name);
};

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>()) {}

SingleInstance::~SingleInstance() = default;

const Message& SingleInstance::problem() const {
    return d_->problem;
}

SingleInstance::Claim SingleInstance::ClaimFile(const std::string& settingsFile) {
    settingsFile_ = settingsFile;
    const InstanceAddresses addresses = AddressesFor(settingsFile);
    // Two starts at the same moment take turns here, so that only one listens.
    QLockFile turn(PathName(addresses.claimLock));
    if (!addresses.claimLock.empty())
        turn.tryLock(kAnswerMs);
    for (const std::string& name : addresses.names)
        if (TellTheOneRunning(QString::fromStdString(name), addresses.keys))
            return Claim::AnotherRuns;
    for (const std::string& name : addresses.names) {
        if (!d_->Listen(*this, name)) {
            d_->servers.clear();
            d_->names.clear();
            return Claim::Unguarded;
        }
    }
    WatchFile();
    return Claim::Claimed;
}

// A server on the pipe `name`, serving the channel; false (and why in problem) when none
// can listen there.
bool SingleInstance::Private::Listen(SingleInstance& self, const std::string& name) {
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer* listening = server.get();
    QObject::connect(listening, &QLocalServer::newConnection, &self, [this, &self, listening] {
        while (QLocalSocket* socket = listening->nextPendingConnection()) {
            if (connections >= 16) {
                socket->deleteLater();
                continue;
            }
            ++connections;
            // Never more than a request can hold: the rest is dropped with the connection.
            socket->setReadBufferSize(kMaxRequestBytes);
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QObject::destroyed, &self, [this] { --connections; });
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [&self, socket] {
                const QByteArray bytes = socket->peek(kMaxRequestBytes);
                const qsizetype end = bytes.indexOf('\n');
                if (end < 0) {
                    if (bytes.size() >= static_cast<qsizetype>(kMaxRequestBytes))
                        socket->abort();
                    return;
                }
                socket->read(end + 1);
                QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
                const QPointer<QLocalSocket> alive(socket);  // a --run waits in events
                const HandOverAnswer answer =
                    self.Answer(DecodeRequest(bytes.left(end).toStdString()));
                if (!alive)
                    return;
                socket->write(QByteArray::fromStdString(EncodeAnswer(answer)));
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
    QLocalServer::removeServer(QString::fromStdString(name));
    if (!listening->listen(QString::fromStdString(name))) {
        problem = Message("Unable to listen on ")
                      .Text(name)
                      .Text(": ")
                      .Text(listening->errorString().toStdString());
        return false;
    }
    servers.push_back(std::move(server));
    names.push_back(name);
    return true;
}

void SingleInstance::FollowFile() {
    if (d_->servers.empty())
        return;
    const InstanceAddresses now = AddressesFor(settingsFile_);
    // A file that is not there as itself for the moment keeps its names until it is back.
    if (now.names.size() != 2 || now.names == d_->names)
        return;
    // Never waited for: the start that holds it may be asking this window.
    QLockFile turn(PathName(now.claimLock));
    if (!now.claimLock.empty() && !turn.tryLock(0)) {
        retry_->start();
        return;
    }
    // Pipes of a name no longer the file's are closed; a new name is listened on unless a
    // window on the same file answers there. (Two servers may listen on one pipe name
    // here: one left on another file's old number shares its connections with ours, and
    // answers a start on this file that it is on another.)
    for (std::size_t i = d_->names.size(); i-- > 0;) {
        if (std::find(now.names.begin(), now.names.end(), d_->names[i]) != now.names.end())
            continue;
        // Its connections (one may be the hand-over that called us) end in their own time.
        const auto server = d_->servers.begin() + static_cast<std::ptrdiff_t>(i);
        (*server)->close();
        server->release()->deleteLater();
        d_->servers.erase(server);
        d_->names.erase(d_->names.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (const std::string& name : now.names)
        if (std::find(d_->names.begin(), d_->names.end(), name) == d_->names.end() &&
            !TellTheOneRunning(QString::fromStdString(name), now.keys,
                               HandOverRequest::Kind::Check))
            d_->Listen(*this, name);
}

}  // namespace brisko
