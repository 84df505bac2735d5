#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "startup/start_paths.h"
#include "ui/drag_state.h"

class QLabel;
class QLineEdit;

namespace brisko {

class BevelFrame;
class NameBox;
class PictureButton;
class ProfileListBox;
struct ClientCommand;
struct HandOverAnswer;
struct HandOverRequest;
struct LaunchState;
struct Session;

// The main window.
class TBriskoForm : public QWidget {
    Q_OBJECT
public:
    explicit TBriskoForm(StartInput input, QWidget* parent = nullptr);
    ~TBriskoForm() override;

    // False when a start-up check failed: the window is then never shown.
    bool StartedWell() const;
    const Session& session() const;
    const LaunchState& launchState() const;

    // The controls, in the order the window creates them.
    BevelFrame* Bevel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    PictureButton* Exec;
    ProfileListBox* ProfileList;
    PictureButton* Exit;
    NameBox* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    PictureButton* GetCurrent;

    // The event handlers, named after their control and event.
    void GetCurrentClick(QObject* Sender);
    void ExitClick(QObject* Sender);
    void FormClose(QObject* Sender);
    void Edit1KeyPress(QObject* Sender, char& Key);
    void Edit1Exit(QObject* Sender);
    void ProfileListDblClick(QObject* Sender);
    void ExecClick(QObject* Sender);
    void Edit1Change(QObject* Sender);
    void ProfileListClick(QObject* Sender);
    void FormActivate(QObject* Sender);
    void ExecDragDrop(QObject* Sender, QObject* Source, int X, int Y);
    void ExecDragOver(QObject* Sender, QObject* Source, int X, int Y, DragState State,
                      bool& Accept);
    void GetCurrentDragDrop(QObject* Sender, QObject* Source, int X, int Y);
    void GetCurrentDragOver(QObject* Sender, QObject* Source, int X, int Y, DragState State,
                            bool& Accept);

    // A --use or --run that the command line handed over (SingleInstance): the profile is
    // selected, shown and written into the client's settings as a click in the list does,
    // and for --run the client is started as a double-click does. The answer carries the
    // command line's exit status, and what went wrong; it is shown in no box.
    HandOverAnswer ApplyHandedOver(const HandOverRequest& request);
    HandOverAnswer ManageProfiles(const HandOverRequest& request);

    // Starts the mail client and waits, handling the window's events, until it ends, its
    // status cannot be read, or the window closes. Exec and GetCurrent are disabled for
    // the wait. The client is never stopped by us.
    void LaunchClient(const std::string& executable, const std::string& argument,
                      const std::string& directory);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Private;

    void CreateControls();
    void ShowSettingsFile();
    void WireEvents();
    void FormCreate(QObject* Sender);
    // Runs a handler at the edge where its errors are shown; after the window has closed,
    // nothing runs any more.
    void Handle(const std::function<void()>& handler);

    // The window's own operations.
    void ShowProfile(int index);
    // Writes the profile into the client's identity, or, while the client runs, keeps it
    // for the client's end: gives true then.
    bool ApplyProfile(int index);
    // Whether the mail client runs: one that the window started and waits for, or one
    // found running on its program (a look at the system's processes).
    bool ClientRuns() const;
    // Writes the profile kept while the client ran, once no client runs any more.
    void CheckPendingProfile();
    // The line over the list, and the look at a client that the window cannot wait on,
    // as the profile kept makes them.
    void UpdatePendingLine();
    // The launch sequence: minimise, start and wait, restore.
    void RunClient(const std::string& argument);
    // Starts the client and waits for it (LaunchClient with its command made).
    void Launch(const ClientCommand& command);
    void MinimiseApplication();
    // Brings the window back when it is minimised, with the focus on `focus`.
    void RestoreApplication(QWidget* focus);
    // Moves the input focus as code does: a disabled or hidden control refuses it.
    void FocusControl(QWidget* control);
    // Stores the name box's text as the current profile's name; on a name the section
    // cannot hold, shows the stored name again and raises why.
    void StoreRename(bool updateListEntry);
    int Selection() const;

    // Following the settings file (brisko_form_follow.cpp). Another program's change of it
    // is shown once it has settled, unless a handler is under way or a drag runs: then it
    // is asked again a little later.
    void SettingsFileChanged();
    // Shows what the file holds now, writing nothing: the list its profiles, the boxes the
    // client's identity, selected and shown as the profile that matches it on RealName,
    // POPAccount and ReturnAddress (the one selected if it matches, else the last that
    // does), or as no profile at all.
    void ShowWhatTheFileHolds();
    // The name box takes a rename only while it shows a profile; otherwise it is disabled
    // and says why.
    void UpdateNameBox();

    std::unique_ptr<Private> d_;
};

}  // namespace brisko
