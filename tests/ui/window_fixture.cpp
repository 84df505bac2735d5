#include "window_fixture.h"

#include "ui/profile_list_box.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <stdexcept>

#include "ui/settings_file_watch.h"

namespace brisko::test {

MailFolder::MailFolder(const std::string& iniBytes, const std::string& folderName,
                       const std::string& client)
    : path_(folderName.empty() ? dir_.path() : dir_.File(folderName)) {
    if (!folderName.empty())
        ::mkdir(path_.c_str(), 0755);
    if (::symlink(client.c_str(), ExePath().c_str()) != 0)
        throw std::runtime_error("cannot link the stand-in client");
    WriteBytes(IniPath(), iniBytes);
}

StartInput MailFolder::Input() const {
    return StartInput{File("brisko"), {ExePath(), IniPath(), path_}};
}

std::unique_ptr<TBriskoForm> MailFolder::MakeWindow() const {
    auto window = std::make_unique<TBriskoForm>(Input());
    if (!window->StartedWell())
        throw std::runtime_error("the window did not start");
    return window;
}

QStringList ListEntries(const ProfileListBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
    return entries;
}

void ShowAndActivate(TBriskoForm& window) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        throw std::runtime_error("window not active");
}

void WriteAsAnotherProgram(const std::string& path, const std::string& bytes, Writer writer) {
    if (writer == Writer::InPlace) {
        WriteBytes(path, bytes);
        return;
    }
    const std::string fresh = path + ".new";
    WriteBytes(fresh, bytes);
    std::filesystem::rename(fresh, path);  // replaces the old file in one step
}

void ChangeBehindTheWindow(TBriskoForm& window, const std::string& path, const std::string& bytes,
                           Writer writer) {
    auto* watch = window.findChild<SettingsFileWatch*>();
    if (!watch)
        throw std::runtime_error("the window watches no file");
    QSignalSpy changed(watch, &SettingsFileWatch::changed);
    WriteAsAnotherProgram(path, bytes, writer);
    // The window's own handling of the signal runs before the spy's.
    if (!changed.wait(5000))
        throw std::runtime_error("the change was not seen");
}

}  // namespace brisko::test
