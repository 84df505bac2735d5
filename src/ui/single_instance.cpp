#include "ui/single_instance.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace brisko {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    delete channel_;  // watches no more what the claim's release closes
}

const Message& SingleInstance::problem() const {
    return claim_.problem();
}

SingleInstance::Claim SingleInstance::ClaimFile(const std::string& settingsFile) {
    settingsFile_ = settingsFile;
    switch (claim_.Claim(settingsFile)) {
        case InstanceClaim::Outcome::AnotherRuns:
            return Claim::AnotherRuns;
        case InstanceClaim::Outcome::NoAnswer:
            return Claim::NoAnswer;
        case InstanceClaim::Outcome::Unguarded:
            return Claim::Unguarded;
        case InstanceClaim::Outcome::Claimed:
            break;
    }
    channel_ = WatchChannel();
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, &SingleInstance::Serve);
    WatchFile();
    // A name that a window on another file held as we claimed is let go by it once it
    // has said so.
    retry_->start();
    return Claim::Claimed;
}

void SingleInstance::Release() {
    delete channel_;
    channel_ = nullptr;
    claim_.Release();
}

void SingleInstance::Serve() {
    for (const InstanceClaim::Request& request : claim_.Serve())
        QMetaObject::invokeMethod(
            this, [this, request] { Carry(request); }, Qt::QueuedConnection);
    if (const int ms = claim_.NextDeadlineMs(); ms >= 0)
        deadline_->start(ms);
    else
        deadline_->stop();
}

void SingleInstance::Carry(const InstanceClaim::Request& request) {
    HandOverAnswer answer;
    if (request.request.kind == HandOverRequest::Kind::Front) {
        if (onAnotherStart)
            onAnotherStart();
    } else if (!onHandOver) {
        answer = HandOverAnswer{1, Message("Brisko's window takes no profile yet")};
    } else {
        answer = onHandOver(request.request);
        // The file may have been saved by a rename just now: by the time the command line
        // has its answer, a start through a new hard link finds this window.
        FollowFile();
    }
    claim_.Answer(request.connection, answer);
}

void SingleInstance::FollowFile() {
    if (claim_.Follow() == InstanceClaim::Rebind::Busy)
        retry_->start();
}

void SingleInstance::WatchFile() {
    folders_ = new QFileSystemWatcher(this);
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(20);
    connect(retry_, &QTimer::timeout, this, &SingleInstance::FollowFile);
    // A replaced file changes its folder; the folder of the file itself, where a link
    // leads elsewhere, as well as the one that its path names.
    const QFileInfo path(QFile::decodeName(QByteArray::fromStdString(settingsFile_)));
    QStringList folders{path.absolutePath()};
    if (const QString real = path.canonicalFilePath(); !real.isEmpty())
        folders << QFileInfo(real).absolutePath();
    folders.removeDuplicates();
    folders_->addPaths(folders);
    connect(folders_, &QFileSystemWatcher::directoryChanged, this, &SingleInstance::FollowFile);
}

}  // namespace brisko
