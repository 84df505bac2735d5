#pragma once

#include <QPoint>
#include <QStringList>
#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "ui/brisko_form.h"

namespace brisko::test {

// A mail folder in a temporary directory: a stand-in client as EUDORA.EXE (the native
// one unless another is named), a settings file with the given bytes, and the folder
// itself as the mail directory.
class MailFolder {
public:
    // `folderName`: a folder of that name inside the temporary one, to try awkward paths.
    explicit MailFolder(const std::string& iniBytes, const std::string& folderName = "",
                        const std::string& client = STAND_IN_CLIENT);

    std::string Path() const { return path_; }
    std::string ExePath() const { return path_ + "/EUDORA.EXE"; }
    std::string IniPath() const { return path_ + "/EUDORA.INI"; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::string IniBytes() const { return ReadBytes(IniPath()); }

    StartInput Input() const;
    // A window started on this folder, not yet shown.
    std::unique_ptr<TBriskoForm> MakeWindow() const;

private:
    TempDir dir_;
    std::string path_;
};

// The client identity the folder's settings file holds, as
// "RealName/POPAccount/ReturnAddress/SavePasswordText" ("?" for a key that is not there).
QString Identity(const MailFolder& folder);

// A path of the folder as the client is given it: on Windows in its Windows form.
std::string ForTheClient(std::string path);

// The profile list's entries, top to bottom.
QStringList ListEntries(const ProfileListBox* list);

// Where a click on row `row` of the list lands: its middle.
QPoint RowCenter(const ProfileListBox* list, int row);

// A settings file of three profiles, Work (the client's identity), Home and Club: the
// client's section, then the profiles' section.
extern const std::string kAnnSettings;
extern const std::string kThreeProfiles;

// Shows the window and waits until it is active, as at a real start.
void ShowAndActivate(TBriskoForm& window);

// How another program changes the settings file: in place, or by writing a new file and
// renaming it over the old one.
enum class Writer { InPlace, ByRename };
void WriteAsAnotherProgram(const std::string& path, const std::string& bytes, Writer writer);

// Changes the settings file as another program does, and waits until the window has
// taken the change up.
void ChangeBehindTheWindow(TBriskoForm& window, const std::string& path, const std::string& bytes,
                           Writer writer = Writer::InPlace);

}  // namespace brisko::test
