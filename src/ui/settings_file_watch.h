#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace brisko {

// Tells when the settings file has been changed by someone else and the change has
// settled. Programs replace such a file in several ways: in place, or by writing a new
// file and renaming it over the old one, which ends a watch on the file itself. So the
// folder is watched too, and the file's watch is set up again after each change.
class SettingsFileWatch : public QObject {
    Q_OBJECT
public:
    // How long the file must stay untouched before it is read again: a program writing
    // it in several steps is done by then.
    static constexpr int kSettlePause = 150;  // ms

    SettingsFileWatch(const QString& filePath, QObject* parent);

    // Asks again, a settle pause from now: for a change that could not be taken up yet.
    void Recheck();

signals:
    void changed();

private:
    void Arm();
    void Touched();

    QString file_;
    QString folder_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
};

}  // namespace brisko
