// The window's side of the channel on Windows: named pipes through Qt's local server,
// each admitting its own user only. The command line's side (startup/instance_channel_win)
// speaks to them with the plain pipe functions.
#include <windows.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "base/wide_text.h"
#include "ui/path_name.h"
#include "ui/single_instance.h"

namespace brisko {

namespace {

constexpr int kAnswerMs = 5000;
// How often a name that another window holds is asked for again (every 20 ms), before
// the window waits for the next change of its folder: one that answered for another
// file lets it go at once.
constexpr int kHeldRetries = 100;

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

// The right to listen on the pipe `name`, for one process at a time: a second server of a
// name is only another instance of the same pipe, and a start reaches whichever instance
// is free. (Wine ignores FILE_FLAG_FIRST_PIPE_INSTANCE, which would refuse it.) The right
// is a named event that its maker holds while it listens; the system closes it when the
// maker dies. Null when another holds it (or none can be made).
HANDLE TakeName(const std::string& name) {
    const std::wstring object = L"Local\\" + WideFromUtf8(name) + L"-listener";
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, object.c_str());
    if (event && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(event);
        return nullptr;
    }
    return event;
}

}  // namespace

struct SingleInstance::Private {
    struct Pipe {
        std::string name;
        std::unique_ptr<QLocalServer> server;
        HANDLE right = nullptr;  // TakeName's, given back once the server stopped listening
    };
    enum class Listening { Yes, Held, Failed };

    std::vector<Pipe> files;  // the file's names, as far as this window has them
    Pipe window;              // this window's own, whatever file it is on
    Message problem;
    int connections = 0;
    int heldRetries = 0;

    ~Private() {
        Close(window);
        for (Pipe& pipe : files) Close(pipe);
    }

    // Listens on the pipe `name` unless another window holds it; Failed (and why in
    // problem) when it cannot listen there.
    Listening Listen(SingleInstance& self, const std::string& name, Pipe& into, bool fileName);
    // A name on which this window answered that it is on another file is given up, unless
    // its file has that name now: another window's file has it.
    void GiveUpIfStale(SingleInstance& self, const std::string& name);
    std::vector<std::string> FileNames() const {
        std::vector<std::string> names;
        for (const Pipe& pipe : files) names.push_back(pipe.name);
        return names;
    }

    // The window goes: nothing of its channel runs any more.
    static void Close(Pipe& pipe) {
        pipe.server.reset();
        if (pipe.right)
            CloseHandle(pipe.right);
        pipe.right = nullptr;
    }
    static void Retire(Pipe& pipe) {
        if (pipe.server) {
            // Its connections (one may be the hand-over that called us) end in their own time.
            pipe.server->close();
            pipe.server.release()->deleteLater();
        }
        if (pipe.right)
            CloseHandle(pipe.right);
        pipe.right = nullptr;
    }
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
    // A window on the file that has not heard yet of its new number (another program's
    // save just replaced it) answers on its own pipe; the others say they are on another.
    for (const std::string& name : addresses.windows)
        if (TellTheOneRunning(QString::fromStdString(name), addresses.keys))
            return Claim::AnotherRuns;
    const auto unguarded = [this] {
        Private::Retire(d_->window);
        for (Private::Pipe& pipe : d_->files) Private::Retire(pipe);
        d_->files.clear();
        return Claim::Unguarded;
    };
    for (const std::string& name : addresses.windows) {
        const Private::Listening listening = d_->Listen(*this, name, d_->window, false);
        if (listening == Private::Listening::Failed)
            return unguarded();
        if (listening == Private::Listening::Yes)
            break;
    }
    if (!d_->window.server) {
        d_->problem = Message("Unable to open one more Brisko window: ")
                          .Text(std::to_string(addresses.windows.size()))
                          .Text(" are open already");
        return unguarded();
    }
    // A name held by a window on another file (one named after a number that its file had)
    // is let go by it once it has said so; FollowFile asks for it again.
    bool held = false;
    for (const std::string& name : addresses.names) {
        Private::Pipe pipe;
        switch (d_->Listen(*this, name, pipe, true)) {
            case Private::Listening::Failed:
                return unguarded();
            case Private::Listening::Held:
                held = true;
                break;
            case Private::Listening::Yes:
                d_->files.push_back(std::move(pipe));
                break;
        }
    }
    WatchFile();
    if (held)
        retry_->start();
    return Claim::Claimed;
}

SingleInstance::Private::Listening SingleInstance::Private::Listen(SingleInstance& self,
                                                                   const std::string& name,
                                                                   Pipe& into, bool fileName) {
    HANDLE right = TakeName(name);
    if (!right)
        return Listening::Held;
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer* listening = server.get();
    QObject::connect(
        listening, &QLocalServer::newConnection, &self, [this, &self, listening, name, fileName] {
            while (QLocalSocket* socket = listening->nextPendingConnection()) {
                if (connections >= 16) {
                    socket->deleteLater();
                    continue;
                }
                ++connections;
                // Never more than a request can hold: the rest is dropped with the connection.
                socket->setReadBufferSize(kMaxRequestBytes);
                QObject::connect(socket, &QLocalSocket::disconnected, socket,
                                 &QObject::deleteLater);
                QObject::connect(socket, &QObject::destroyed, &self, [this] { --connections; });
                QObject::connect(
                    socket, &QLocalSocket::readyRead, socket,
                    [this, &self, socket, name, fileName] {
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
                        if (fileName && answer.otherFile)
                            QTimer::singleShot(0, &self,
                                               [this, &self, name] { GiveUpIfStale(self, name); });
                        if (!alive)
                            return;
                        socket->write(QByteArray::fromStdString(EncodeAnswer(answer)));
                        socket->flush();
                        socket->disconnectFromServer();
                    });
            }
        });
    if (!listening->listen(QString::fromStdString(name))) {
        problem = Message("Unable to listen on ")
                      .Text(name)
                      .Text(": ")
                      .Text(listening->errorString().toStdString());
        CloseHandle(right);
        return Listening::Failed;
    }
    into.name = name;
    into.server = std::move(server);
    into.right = right;
    return Listening::Yes;
}

void SingleInstance::Private::GiveUpIfStale(SingleInstance& self, const std::string& name) {
    const std::vector<std::string> now = AddressesFor(self.settingsFile_).names;
    if (std::find(now.begin(), now.end(), name) != now.end())
        return;
    for (auto pipe = files.begin(); pipe != files.end(); ++pipe) {
        if (pipe->name == name) {
            Retire(*pipe);
            files.erase(pipe);
            return;
        }
    }
}

void SingleInstance::FollowFile() {
    if (!d_->window.server)
        return;
    const InstanceAddresses now = AddressesFor(settingsFile_);
    // A file that is not there as itself for the moment keeps its names until it is back.
    const std::vector<std::string> have = d_->FileNames();
    if (now.names.size() != 2 || (have.size() == now.names.size() &&
                                  std::is_permutation(have.begin(), have.end(), now.names.begin())))
        return;
    // Never waited for: the start that holds it may be asking this window.
    QLockFile turn(PathName(now.claimLock));
    if (!now.claimLock.empty() && !turn.tryLock(0)) {
        retry_->start();
        return;
    }
    // Pipes of a name no longer the file's are closed; a new name is listened on unless a
    // window on the same file answers there, or another window holds it still.
    for (std::size_t i = d_->files.size(); i-- > 0;) {
        if (std::find(now.names.begin(), now.names.end(), d_->files[i].name) != now.names.end())
            continue;
        Private::Retire(d_->files[i]);
        d_->files.erase(d_->files.begin() + static_cast<std::ptrdiff_t>(i));
    }
    bool held = false;
    for (const std::string& name : now.names) {
        const std::vector<std::string> listening = d_->FileNames();
        if (std::find(listening.begin(), listening.end(), name) != listening.end() ||
            TellTheOneRunning(QString::fromStdString(name), now.keys, HandOverRequest::Kind::Check))
            continue;
        Private::Pipe pipe;
        const Private::Listening outcome = d_->Listen(*this, name, pipe, true);
        if (outcome == Private::Listening::Yes)
            d_->files.push_back(std::move(pipe));
        held = held || outcome == Private::Listening::Held;
    }
    if (!held)
        d_->heldRetries = 0;
    else if (d_->heldRetries++ < kHeldRetries)
        retry_->start();
}

}  // namespace brisko
