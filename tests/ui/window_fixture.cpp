#include "window_fixture.h"

#include "ui/profile_list_box.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <stdexcept>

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

}  // namespace brisko::test
