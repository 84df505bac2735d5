#include "ui/single_instance.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace brisko {

// What both systems' channels do with a request once it has been read whole.
HandOverAnswer SingleInstance::Answer(const std::optional<HandOverRequest>& request) {
    if (!request)
        return HandOverAnswer{2, Message("Brisko's window did not understand the request")};
    // The file as it is now: a save may have given it a new number since the claim.
    if (!MeansFile(*request, AddressesFor(settingsFile_).keys))
        return HandOverAnswer{0, {}, true};
    if (request->kind == HandOverRequest::Kind::Check)
        return {};  // a start or another window asks which file this is, nothing more
    if (request->kind == HandOverRequest::Kind::Front) {
        if (onAnotherStart)
            onAnotherStart();
        return {};
    }
    if (!onHandOver)
        return HandOverAnswer{1, Message("Brisko's window takes no profile yet")};
    HandOverAnswer answer = onHandOver(*request);
    // The file may have been saved by a rename just now: by the time the command line
    // has its answer, a start through a new hard link finds this window.
    FollowFile();
    return answer;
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
