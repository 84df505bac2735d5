// What the window does for the user's actions.
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>

#include "launcher/client_running.h"
#include "profiles/ini_file.h"
#include "profiles/profile_name.h"
#include "profiles/profile_store.h"
#include "sync/client_run.h"
#include "sync/profile_edit.h"
#include "sync/profile_sync.h"
#include "ui/brisko_form_private.h"
#include "ui/error_text.h"
#include "ui/message_boxes.h"
#include "ui/name_box.h"
#include "ui/picture_button.h"
#include "ui/profile_list_box.h"
#include "ui/windows1252.h"

namespace brisko {

void TBriskoForm::Handle(const std::function<void()>& handler) {
    if (d_->formClosed)
        return;  // events typed ahead of the close find nothing to change
    d_->guard.Run(handler);
    UpdateNameBox();
    UpdatePendingLine();
}

void TBriskoForm::UpdateNameBox() {
    // The hint is also what a screen reader says of the box: only while it is true.
    const bool shows = d_->nameBoxShowsProfile;
    Edit1->setEnabled(shows);
    Edit1->setPlaceholderText(shows ? QString() : QStringLiteral("No profile selected"));
}

void TBriskoForm::WireEvents() {
    connect(GetCurrent, &QPushButton::clicked, this,
            [this] { Handle([this] { GetCurrentClick(GetCurrent); }); });
    connect(Exec, &QPushButton::clicked, this, [this] { Handle([this] { ExecClick(Exec); }); });
    connect(Exit, &QPushButton::clicked, this, [this] { Handle([this] { ExitClick(Exit); }); });
    connect(Edit1, &QLineEdit::textEdited, this,
            [this] { Handle([this] { Edit1Change(Edit1); }); });
    Edit1->onKeyPress = [this](char& key) {
        const char typed = key;
        key = 0;  // an error drops the key
        Handle([&] {
            key = typed;
            Edit1KeyPress(Edit1, key);
        });
    };
    Edit1->onExit = [this] { Handle([this] { Edit1Exit(Edit1); }); };
    ProfileList->onUserSelect = [this] { Handle([this] { ProfileListClick(ProfileList); }); };
    ProfileList->onDoubleClick = [this] { Handle([this] { ProfileListDblClick(ProfileList); }); };
    // Delete on the list deletes as a drop onto the capture button does, and not while
    // that button takes no drop.
    ProfileList->onDeleteKey = [this] {
        if (GetCurrent->isEnabled())
            Handle([this] { GetCurrentDragDrop(GetCurrent, ProfileList, 0, 0); });
    };
    ProfileList->acceptsDrop = [this](QWidget* target, QPoint pos, DragState state) {
        // Only the two buttons have drag-over handlers; every other control refuses.
        bool accept = true;
        if (target == Exec)
            ExecDragOver(Exec, ProfileList, pos.x(), pos.y(), state, accept);
        else if (target == GetCurrent)
            GetCurrentDragOver(GetCurrent, ProfileList, pos.x(), pos.y(), state, accept);
        else
            accept = false;
        return accept;
    };
    ProfileList->onDrop = [this](QWidget* target, QPoint pos) {
        Handle([&] {
            if (target == Exec)
                ExecDragDrop(Exec, ProfileList, pos.x(), pos.y());
            if (target == GetCurrent)
                GetCurrentDragDrop(GetCurrent, ProfileList, pos.x(), pos.y());
        });
    };
}

bool TBriskoForm::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    // The first time the window receives the focus, and only then: later activations
    // (back from another program, after a message box, after the client ends) capture
    // nothing.
    if (e->type() == QEvent::WindowActivate && !d_->activatedOnce && d_->startedWell) {
        d_->activatedOnce = true;
        Handle([this] { FormActivate(this); });
    }
    return handled;
}

void TBriskoForm::closeEvent(QCloseEvent* event) {
    Handle([this] { FormClose(this); });
    QWidget::closeEvent(event);
}

int TBriskoForm::Selection() const {
    return ProfileList->currentRow();
}

void TBriskoForm::ShowProfile(int index) {
    d_->nameBoxShowsProfile = false;  // until the show has succeeded
    brisko::ShowProfile(d_->session, index, *d_);
}

bool TBriskoForm::ApplyProfile(int index) {
    return ApplyOrKeepProfile(d_->session, index, ClientRuns());
}

void TBriskoForm::FocusControl(QWidget* control) {
    if (!control->isEnabled() || !control->isVisible())
        throw BriskoError("Cannot focus a disabled or invisible window");
    control->setFocus(Qt::OtherFocusReason);
    d_->guard.RaiseNestedError();  // the name box's exit handling ran just now, nested
}

void TBriskoForm::FormActivate(QObject*) {
    GetCurrentClick(nullptr);
}

void TBriskoForm::GetCurrentClick(QObject* Sender) {
    if (Sender) {
        // The button shows the client's identity as it is: that is what the client keeps
        // from now on, and no profile chosen before waits any longer.
        d_->session.pendingProfile.reset();
        Capture(d_->session, CaptureTrigger::Button, *d_);
        return;
    }
    Capture(d_->session, CaptureTrigger::Activation, *d_, {}, [this] { return ClientRuns(); });
}

void TBriskoForm::ProfileListClick(QObject*) {
    ShowProfile(Selection());
    ApplyProfile(d_->session.currentProfile);
}

// While the client runs, no second one is started: it would start without the identity
// chosen, which waits for the first one's end.
void TBriskoForm::ProfileListDblClick(QObject*) {
    ShowProfile(Selection());
    if (ApplyProfile(d_->session.currentProfile))
        return;
    RunClient(d_->session.paths.clientIniPath);
}

// The client starts with the identity its settings hold: nothing is shown or applied.
void TBriskoForm::ExecClick(QObject*) {
    RunClient(d_->session.paths.clientIniPath);
}

void TBriskoForm::ExecDragOver(QObject* Sender, QObject* Source, int, int, DragState,
                               bool& Accept) {
    Accept = Source == ProfileList && Sender == Exec;
}

void TBriskoForm::GetCurrentDragOver(QObject* Sender, QObject* Source, int, int, DragState,
                                     bool& Accept) {
    Accept = Source == ProfileList && Sender == GetCurrent;
}

void TBriskoForm::ExecDragDrop(QObject* Sender, QObject* Source, int, int) {
    if (Source != ProfileList || Sender != Exec)
        return;
    ShowProfile(Selection());
    if (ApplyProfile(d_->session.currentProfile))
        return;                            // the client runs: as a double-click, no second one
    RunClient(d_->session.paths.mailDir);  // the mail folder, not the settings file
}

void TBriskoForm::GetCurrentDragDrop(QObject* Sender, QObject* Source, int, int) {
    if (Source != ProfileList || Sender != GetCurrent)
        return;
    const int s = Selection();
    const StringList& table = *d_->session.profileTable;
    table.NameAt(s);  // no question about a profile that is not there
    // The client's settings as they are now: whether the client would be left with the
    // identity of a profile that is gone.
    const DeleteEffect effect = EffectOfDelete(
        table, ReadIdentity(IniFile(d_->session.paths.clientIniPath).ReadDocument()), s);
    if (!ConfirmWarning(MessageText(DeleteQuestion(table, s, effect)), this)) {
        ProfileList->RestoreSelectionBeforePress();
        return;
    }
    // While the client runs, the profile put in the place of one in use waits for its end,
    // as a selection of it would.
    const bool keep = effect.inUse && effect.replacement >= 0 && ClientRuns();
    const std::string replacement = keep ? table.NameAt(effect.replacement) : std::string();
    try {
        // Saved first: a failed save changes nothing.
        DeleteProfile(d_->session, s, keep ? DeleteEffect{} : effect);
    } catch (...) {
        ProfileList->RestoreSelectionBeforePress();
        throw;
    }
    if (keep)
        d_->session.pendingProfile = replacement;
    d_->nameBoxShowsProfile = false;  // no rename reaches the one that takes its place
    delete ProfileList->takeItem(s);
    ProfileList->SetSelection(-1);
    // The deleted profile is not shown on as if it were still there; the one put in its
    // place is shown and selected, as the follow of the file selects it.
    ShowWhatTheFileHolds();
}

void TBriskoForm::Edit1Change(QObject*) {
    if (!d_->nameBoxShowsProfile)
        return;
    QListWidgetItem* entry = ProfileList->item(d_->session.currentProfile);
    if (!entry)
        throw ListError();
    entry->setText(Edit1->text());
}

void TBriskoForm::StoreRename(bool updateListEntry) {
    const int current = d_->session.currentProfile;
    StringList& table = *d_->session.profileTable;
    const std::string stored = table.NameAt(current);
    const std::string typed = ToWindows1252(Edit1->text()).value_or(stored);
    std::string name;
    try {
        name = CheckedProfileName(table, current, typed);
    } catch (const RenameRefusal&) {
        Edit1->setText(FromWindows1252(stored));
        if (QListWidgetItem* entry = ProfileList->item(current))
            entry->setText(FromWindows1252(stored));
        throw;
    }
    if (name != typed)
        Edit1->setText(FromWindows1252(name));  // trimmed
    if (updateListEntry || name != typed) {
        QListWidgetItem* entry = ProfileList->item(current);
        if (!entry)
            throw ListError();
        entry->setText(FromWindows1252(name));
    }
    RenameProfile(d_->session, current, name);
}

void TBriskoForm::Edit1KeyPress(QObject*, char& Key) {
    if (Key != 13) {
        if (!IsProfileNameCharacter(Key))
            Key = 0;  // these never enter a name: they would break the line's format
        return;
    }
    Key = 0;  // the Enter does not reach the box
    if (!d_->nameBoxShowsProfile)
        return;
    StoreRename(false);
    FocusControl(Exec);
}

void TBriskoForm::Edit1Exit(QObject*) {
    if (!d_->nameBoxShowsProfile)
        return;
    StoreRename(true);
}

void TBriskoForm::ExitClick(QObject*) {
    close();
}

// The profile table goes with the window; from here on no handler runs (Handle), so
// nothing reaches it after the close.
void TBriskoForm::FormClose(QObject*) {
    d_->launch.Closing = true;
    d_->formClosed = true;
}

}  // namespace brisko
