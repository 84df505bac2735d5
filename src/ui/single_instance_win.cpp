// The window's side of the channel on Windows: named pipes through Qt's local server,
// each admitting its own user only. The command line's side (startup/instance_channel_win)
// speaks to them with the plain pipe functions.
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <memory>
#include <vector>

#include "ui/path_name.h"
#include "ui/single_instance.h"

namespace brisko {

namespace {

constexpr int kAnswerMs = 5000;

// Asks the window listening on `name` to the front; false when none answers.
bool TellTheOneRunning(const QString& name, const std::vector<std::string>& keys) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    HandOverRequest front;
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
    Message problem;
    int connections = 0;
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
        auto server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer* listening = server.get();
        connect(listening, &QLocalServer::newConnection, this, [this, listening] {
            while (QLocalSocket* socket = listening->nextPendingConnection()) {
                if (d_->connections >= 16) {
                    socket->deleteLater();
                    continue;
                }
                ++d_->connections;
                // Never more than a request can hold: the rest is dropped with the connection.
                socket->setReadBufferSize(kMaxRequestBytes);
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QObject::destroyed, this, [this] { --d_->connections; });
                connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                    const QByteArray bytes = socket->peek(kMaxRequestBytes);
                    const qsizetype end = bytes.indexOf('\n');
                    if (end < 0) {
                        if (bytes.size() >= static_cast<qsizetype>(kMaxRequestBytes))
                            socket->abort();
                        return;
                    }
                    socket->read(end + 1);
                    disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
                    const QPointer<QLocalSocket> alive(socket);  // a --run waits in events
                    const HandOverAnswer answer =
                        Answer(DecodeRequest(bytes.left(end).toStdString()));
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
            d_->problem = Message("Unable to listen on ")
                              .Text(name)
                              .Text(": ")
                              .Text(listening->errorString().toStdString());
            d_->servers.clear();
            return Claim::Unguarded;
        }
        d_->servers.push_back(std::move(server));
    }
    return Claim::Claimed;
}

}  // namespace brisko
