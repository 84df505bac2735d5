#include "ui/single_instance.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include "startup/file_probe.h"

namespace brisko {

namespace {

constexpr int kAnswerMs = 2000;

// Tells the Brisko listening on `name` of this start; false when none answers.
bool TellTheOneRunning(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    socket.write("front\n");
    socket.waitForBytesWritten(kAnswerMs);
    socket.disconnectFromServer();
    return true;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (onAnotherStart)
                onAnotherStart();
        }
    });
}

bool SingleInstance::Claim(const std::string& settingsFile) {
    const std::string identity = FileIdentity(settingsFile);
    if (identity.empty())
        return true;
    // A short name of the identity: socket paths have a small limit. On Unix the socket
    // lies in the user's own runtime folder; Windows names a pipe, in a space of its own.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(identity), QCryptographicHash::Sha256);
    const QString base = QStringLiteral("brisko-") + QString::fromLatin1(digest.toHex().left(24));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#ifdef Q_OS_WIN
    const QString name = base;
#else
    const QString name = folder + '/' + base;
#endif
    // Two starts at the same moment take turns here, so that only one listens.
    QLockFile turn(folder + '/' + base + QStringLiteral(".lock"));
    turn.tryLock(kAnswerMs);
    if (TellTheOneRunning(name))
        return false;
    QLocalServer::removeServer(name);  // left by a Brisko that ended without closing it
    server_.listen(name);
    return true;
}

}  // namespace brisko
