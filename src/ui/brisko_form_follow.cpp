// Following the settings file: what another program (the mail client, a second Brisko,
// an editor) writes into it is shown as it now is, and nothing is written back for it.
#include <QApplication>

#include "profiles/profile_value.h"
#include "sync/settings_now.h"
#include "ui/brisko_form_private.h"
#include "ui/name_box.h"
#include "ui/profile_list_box.h"
#include "ui/settings_file_watch.h"
#include "ui/windows1252.h"

namespace brisko {

void TBriskoForm::SettingsFileChanged() {
    // Before the first capture the window shows nothing of the file yet; after the close
    // nothing more.
    if (!d_->activatedOnce || d_->formClosed)
        return;
    // A handler under way (a question open, say) holds positions in the list and the table
    // that a reload would move; a drag holds its entry.
    if (d_->guard.Busy() || ProfileList->Dragging() || QApplication::activeModalWidget()) {
        d_->watch->Recheck();
        return;
    }
    try {
        ShowWhatTheFileHolds();
    } catch (const std::exception&) {
        // A file that cannot be read just now: the window shows what it last read, and the
        // next change, or the user's next action, reads it again.
    }
    UpdateNameBox();
    UpdatePendingLine();
}

void TBriskoForm::ShowWhatTheFileHolds() {
    Session& session = d_->session;
    // What the window shows now: the profile on show, and a new name being typed for it.
    const bool showing = d_->nameBoxShowsProfile;
    const std::string shownName =
        showing ? session.profileTable->NameAt(session.currentProfile) : std::string();
    const bool renaming = showing && Edit1->isModified();
    const QString typed = Edit1->text();
    const int selected = ProfileList->currentRow();
    const std::string selectedName = selected >= 0 && selected < session.profileTable->LineCount()
                                         ? session.profileTable->NameAt(selected)
                                         : std::string();
    const std::vector<std::string> namesBefore = session.profileTable->Names();

    const SettingsNow file = ReadSettingsNow(session, selectedName);
    const bool sameNames =
        std::equal(file.names.begin(), file.names.end(), namesBefore.begin(), namesBefore.end());
    if (!sameNames)
        d_->SetProfileNames(file.names);
    const StringList& now = *session.profileTable;
    const ProfileDetails& identity = file.identity;
    int found = file.match;
    // A profile that waits for the client's end stays the one selected and shown, whatever
    // the client's settings hold until then; one gone from the file waits no longer.
    bool pending = false;
    if (session.pendingProfile) {
        const int index = now.IndexOfName(*session.pendingProfile);
        if (index >= 0)
            found = index, pending = true;
        else
            session.pendingProfile.reset();
    }

    if (found < 0) {
        ProfileList->SetSelection(-1);
        d_->ShowIdentityOnly(identity);
        return;
    }
    const bool sameProfile = showing && now.NameAt(found) == shownName;
    // The boxes show the client's identity, or the profile that waits.
    ProfileDetails shown = identity;
    if (pending) {
        const std::string value = now.ValueOf(now.NameAt(found));
        shown = {"", ProfileField(1, value), ProfileField(2, value), ProfileField(3, value)};
    }
    if (sameProfile && sameNames && found == session.currentProfile &&
        ProfileList->currentRow() == found && Edit2->text() == FromWindows1252(shown.realName) &&
        Edit3->text() == FromWindows1252(shown.popAccount) &&
        Edit4->text() == FromWindows1252(shown.returnAddress))
        return;  // as shown already: the cursor and a name being typed stay as they are
    ShowProfile(found);
    d_->SelectProfile(found);
    if (renaming && sameProfile) {
        // The name being typed for this profile stays, as typed, in the box and the list.
        Edit1->setText(typed);
        Edit1->setModified(true);
        if (QListWidgetItem* entry = ProfileList->item(found))
            entry->setText(typed);
    }
}

}  // namespace brisko
