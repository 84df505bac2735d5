#include "window_fixture.h"

#include "ui/profile_list_box.h"

#include <QTest>
#include <algorithm>
#include <stdexcept>

#include "base/path_text.h"

namespace brisko::test {

MailFolder::MailFolder(const std::string& iniBytes, const std::string& folderName,
                       const std::string& client)
    : path_(folderName.empty() ? dir_.path() : dir_.File(folderName)) {
    if (!folderName.empty())
        std::filesystem::create_directory(FsPath(path_));
    PlaceProgram(client, ExePath());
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

std::string ForTheClient(std::string path) {
    if (NativePathFlavour() == PathFlavour::Windows)
        std::replace(path.begin(), path.end(), '/', '\\');
    return path;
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
