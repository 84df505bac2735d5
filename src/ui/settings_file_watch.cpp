#include "ui/settings_file_watch.h"

#include <QFileInfo>

namespace brisko {

SettingsFileWatch::SettingsFileWatch(const QString& filePath, QObject* parent)
    : QObject(parent), file_(filePath), folder_(QFileInfo(filePath).absolutePath()) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettlePause);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &SettingsFileWatch::Touched);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &SettingsFileWatch::Touched);
    connect(&settle_, &QTimer::timeout, this, [this] {
        Arm();
        emit changed();
    });
    Arm();
}

void SettingsFileWatch::Arm() {
    // A file that has been replaced, or did not exist yet, has no watch of its own (or
    // one on the old file, still open somewhere): the folder's watch brought us here, and
    // the file that the path names now gets a watch of its own.
    if (!watcher_.directories().contains(folder_) && QFileInfo(folder_).isDir())
        watcher_.addPath(folder_);
    if (watcher_.files().contains(file_))
        watcher_.removePath(file_);
    if (QFileInfo::exists(file_))
        watcher_.addPath(file_);
}

void SettingsFileWatch::Touched() {
    settle_.start();  // again from the start: the change has not settled while it goes on
}

void SettingsFileWatch::Recheck() {
    settle_.start();
}

}  // namespace brisko
