#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "sync/session.h"

class QLabel;
class QLineEdit;

namespace brisko {

class BevelFrame;
class HintController;
class PictureButton;
class ProfileListBox;

// What the program was started with: its own executable's path and its arguments.
struct StartInput {
    std::string ownExecutable;
    std::vector<std::string> arguments;
};

// The main window.
class TBriskoForm : public QWidget {
    Q_OBJECT
public:
    explicit TBriskoForm(StartInput input, QWidget* parent = nullptr);
    ~TBriskoForm() override;

    // False when a start-up check failed: the window is then never shown.
    bool StartedWell() const { return startedWell_; }
    const Session& session() const { return session_; }

    // The controls, in the order the window creates them.
    BevelFrame* Bevel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    PictureButton* Exec;
    ProfileListBox* ProfileList;
    PictureButton* Exit;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    PictureButton* GetCurrent;

private:
    void CreateControls();
    void FormCreate(QObject* Sender);

    StartInput input_;
    Session session_;
    bool startedWell_ = false;
    HintController* hints_;
};

}  // namespace brisko
