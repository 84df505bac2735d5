/*
 * Sets up a mail folder on disk with a client program and a settings file, starts a real window on
 * it, and lets a test change that file as another program would. MailFolder writes the files
 * first, and MakeWindow then starts the window on their paths. Setup that fails throws, so a test
 * does not go on with a half-ready window.
 */
#include "window_fixture.h"

#include "ui/profile_list_box.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "base/path_text.h"
#include "profiles/ini_document.h"
#include "ui/settings_file_watch.h"

namespace brisko::test {

MailFolder::MailFolder(const std::string& iniBytes, const std::string& folderName,
                       const std::string& client)
    : path_(folderName.empty() ? dir_.path() : dir_.File(folderName)) {
    if (!folderName.empty())
        std::filesystem::create_directory(FsPath(path_));
    PlaceProgram(client, ExePath());
    WriteBytes(IniPath(), iniBytes);
}

// Reads the file afresh from disk and joins the four values with slashes, a missing key showing as
// "?": kAnnSettings gives "Ann/ann/ann@x/pw-a".
QString Identity(const MailFolder& folder) {
    const IniDocument doc(folder.IniBytes());
    QStringList values;
    for (const char* key : {"RealName", "POPAccount", "ReturnAddress", "SavePasswordText"})
        values << QString::fromStdString(doc.Value("Settings", key).value_or("?"));
    return values.join('/');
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

// The point is in the viewport's coordinates, so clicks must go to list->viewport(). The row must
// exist.
QPoint RowCenter(const ProfileListBox* list, int row) {
    return list->visualItemRect(list->item(row)).center();
}

// Ends with a blank line, so kThreeProfiles can follow directly as the next section. These values
// equal its Work profile.
const std::string kAnnSettings =
    "[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\nSavePasswordText=pw-"
    "a\r\nOther=1\r\n\r\n";
const std::string kThreeProfiles =
    "[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw-a}\r\nHome={Bo},{bo},{bo@y},{pw-b}\r\nClub={Cy},{cy},"
    "{cy@z},{}\r\n";

void ShowAndActivate(TBriskoForm& window) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        throw std::runtime_error("window not active");
}

// InPlace rewrites the existing file; otherwise a new file takes over its name. The ".new" file
// lies in the same folder, which keeps the rename within one file system.
void WriteAsAnotherProgram(const std::string& path, const std::string& bytes, Writer writer) {
    if (writer == Writer::InPlace) {
        WriteBytes(path, bytes);
        return;
    }
    const std::string fresh = path + ".new";
    WriteBytes(fresh, bytes);
    std::filesystem::rename(FsPath(fresh), FsPath(path));  // replaces the old file in one step
}

void ChangeBehindTheWindow(TBriskoForm& window, const std::string& path, const std::string& bytes,
                           Writer writer) {
    auto* watch = window.findChild<SettingsFileWatch*>();
    if (!watch)
        throw std::runtime_error("the window watches no file");
    // The spy must exist before the write, or it could not record the signal, which arrives while
    // wait() runs the event loop.
    QSignalSpy changed(watch, &SettingsFileWatch::changed);
    WriteAsAnotherProgram(path, bytes, writer);
    // The window's own handling of the signal runs before the spy's.
    if (!changed.wait(5000))
        throw std::runtime_error("the change was not seen");
}

}  // namespace brisko::test
