#include "ui/brisko_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QLineEdit>

#include "app/file_probe.h"
#include "app/startup_checks.h"
#include "sync/profile_sync.h"
#include "ui/appearance.h"
#include "ui/bevel_frame.h"
#include "ui/hint_controller.h"
#include "ui/message_boxes.h"
#include "ui/picture_button.h"
#include "ui/profile_list_box.h"
#include "ui/windows1252.h"

namespace brisko {

namespace {

QFont DesignFont(const char* family, int pixelHeight, bool bold = false) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QLabel* MakeLabel(const char* caption, int left, int top, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setFont(DesignFont("Arial Rounded MT Bold", 13, true));
    label->move(left, top);
    label->resize(label->sizeHint());  // a label sizes itself to its caption
    return label;
}

QLineEdit* MakeBox(const char* objectName, int left, int top, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setFont(DesignFont("Arial Rounded MT Bold", 11));
    box->setGeometry(left, top, 200, 20);
    return box;
}

void MakeReadOnly(QLineEdit* box) {
    box->setReadOnly(true);
    box->setEnabled(false);
    box->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

TBriskoForm::TBriskoForm(StartInput input, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      input_(std::move(input)),
      hints_(new HintController(this)),
      exitPoll_(new QTimer(this)) {
    setObjectName(QStringLiteral("BriskoForm"));
    setWindowTitle(QString::fromLatin1(kWindowCaption));
    setWindowIconText(QString::fromLatin1(kApplicationTitle));
    setWindowIcon(ApplicationIcon());
    setFont(DesignFont("MS Sans Serif", 11));
    setFixedSize(262, 342);
    CreateControls();
    FormCreate(this);
}

TBriskoForm::~TBriskoForm() = default;

void TBriskoForm::CreateControls() {
    Bevel1 = new BevelFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(16, 144, 233, 161);

    Label1 = MakeLabel("Profile Name", 24, 152, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = MakeLabel("Real Name", 24, 186, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = MakeLabel("POP Account", 24, 221, this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = MakeLabel("Return Address", 24, 255, this);
    Label4->setObjectName(QStringLiteral("Label4"));

    Exec = new PictureButton(ButtonPicture::Exec, QStringLiteral("Run Eudora"), this);
    Exec->setObjectName(QStringLiteral("Exec"));
    Exec->setGeometry(16, 312, 137, 25);

    ProfileList = new ProfileListBox(this);
    ProfileList->setObjectName(QStringLiteral("ProfileList"));
    ProfileList->setGeometry(16, 16, 233, 121);

    Exit = new PictureButton(ButtonPicture::Exit, QStringLiteral("Exit without running Eudora"),
                             this);
    Exit->setObjectName(QStringLiteral("Exit"));
    Exit->setGeometry(216, 312, 33, 25);

    Edit1 = MakeBox("Edit1", 24, 169, this);
    Edit2 = MakeBox("Edit2", 24, 203, this);
    Edit3 = MakeBox("Edit3", 24, 238, this);
    Edit4 = MakeBox("Edit4", 24, 272, this);
    MakeReadOnly(Edit2);
    MakeReadOnly(Edit3);
    MakeReadOnly(Edit4);

    GetCurrent = new PictureButton(ButtonPicture::GetCurrent,
                                   QStringLiteral("Update Brisko from current Eudora settings"),
                                   this);
    GetCurrent->setObjectName(QStringLiteral("GetCurrent"));
    GetCurrent->setGeometry(168, 312, 33, 25);

    for (PictureButton* button : {Exec, GetCurrent, Exit}) hints_->Watch(button);
    connect(GetCurrent, &QPushButton::clicked, this,
            [this] { guard_.Run([this] { GetCurrentClick(GetCurrent); }); });
    connect(Exec, &QPushButton::clicked, this, [this] { guard_.Run([this] { ExecClick(Exec); }); });
    connect(Exit, &QPushButton::clicked, this, [this] { guard_.Run([this] { ExitClick(Exit); }); });

    exitPoll_->setInterval(10);
    connect(exitPoll_, &QTimer::timeout, this, [this] {
        if (!launcher_.PollEnded()) exitPoll_->stop();
    });

    // Tab cycle: list, run, exit, name box, capture.
    setTabOrder(ProfileList, Exec);
    setTabOrder(Exec, Exit);
    setTabOrder(Exit, Edit1);
    setTabOrder(Edit1, GetCurrent);

    Exec->setFocus();  // the control with the focus when the window first shows
}

void TBriskoForm::FormCreate(QObject*) {
    session_ = Session{};
    const PathFlavour flavour = NativePathFlavour();
    session_.paths = ResolveStartPaths(input_.ownExecutable, input_.arguments, flavour,
                                       &FindNameIgnoringCase);
    startedWell_ = CheckStartPaths(session_.paths, flavour, [](const std::string& message) {
        ShowPlainMessage(QString::fromLocal8Bit(message.data(), qsizetype(message.size())));
    });
}

}  // namespace brisko

namespace brisko {

bool TBriskoForm::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    // The first time the window receives the focus, and only then: later activations
    // (back from another program, after a message box, after the client ends) capture
    // nothing.
    if (e->type() == QEvent::WindowActivate && !activatedOnce_ && startedWell_) {
        activatedOnce_ = true;
        guard_.Run([this] { FormActivate(this); });
    }
    return handled;
}

void TBriskoForm::FormActivate(QObject*) { GetCurrentClick(nullptr); }

void TBriskoForm::GetCurrentClick(QObject* Sender) {
    Capture(session_, Sender ? CaptureTrigger::Button : CaptureTrigger::Activation, *this);
}

void TBriskoForm::ShowProfile(int index) { brisko::ShowProfile(session_, index, *this); }

void TBriskoForm::ApplyProfile(int index) { brisko::ApplyProfile(session_, index); }

void TBriskoForm::SetProfileNames(const std::vector<std::string>& names) {
    ProfileList->clear();
    for (const std::string& name : names) ProfileList->addItem(FromWindows1252(name));
}

void TBriskoForm::AppendProfileName(const std::string& name) {
    ProfileList->addItem(FromWindows1252(name));
}

void TBriskoForm::SelectProfile(int index) { ProfileList->setCurrentRow(index); }

void TBriskoForm::ShowDetails(const ProfileDetails& details) {
    // setText runs none of the name box's change handling: that follows textEdited, which
    // only the user's own edits emit.
    Edit1->setText(FromWindows1252(details.name));
    Edit2->setText(FromWindows1252(details.realName));
    Edit3->setText(FromWindows1252(details.popAccount));
    Edit4->setText(FromWindows1252(details.returnAddress));
}

}  // namespace brisko

namespace brisko {

void TBriskoForm::ExecClick(QObject*) { RunClient(session_.paths.clientIniPath); }

void TBriskoForm::ExitClick(QObject*) { close(); }

void TBriskoForm::closeEvent(QCloseEvent* event) {
    guard_.Run([this] { FormClose(this); });
    QWidget::closeEvent(event);
}

void TBriskoForm::FormClose(QObject*) {
    launch_.Closing = true;
    // The profiles are let go unless the client still ran at the last look; handlers that
    // events still reach after this find no table and do nothing.
    if (launch_.ClientExitCode != kStillActive) session_.profileTable.reset();
}

void TBriskoForm::RunClient(const std::string& argument) {
    MinimiseApplication();
    LaunchClient(session_.paths.clientExePath, argument, session_.paths.mailDir);
    RestoreApplication();
}

void TBriskoForm::MinimiseApplication() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->isMinimized()) window->showMinimized();
}

void TBriskoForm::RestoreApplication() {
    // A closed window stays closed: shown again, it would keep the program running.
    if (launch_.Closing || !isVisible() || !isMinimized()) return;
    showNormal();
    raise();
    activateWindow();
}

void TBriskoForm::WatchForExit(const ClientProcessInfo& client) {
    const int descriptor = launcher_.ExitDescriptor(client);
    if (descriptor < 0) {
        exitPoll_->start();
        return;
    }
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    const std::int64_t id = client.processId;
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, id] {
        notifier->setEnabled(false);
        launcher_.Reap(id);
        notifier->deleteLater();
    });
}

void TBriskoForm::LaunchClient(const std::string& executable, const std::string& argument,
                               const std::string& directory) {
    launch_.Closing = false;
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    Exec->setEnabled(false);
    GetCurrent->setEnabled(false);

    if (launcher_.Start(executable, argument, directory, launch_.ProcessInfo))
        WatchForExit(launch_.ProcessInfo);

    // Sleeps until an event arrives: a window event, or the client's end through its exit
    // descriptor. Handlers that run in here show their own errors, and the wait goes on.
    HandlerGuard::NewEventLoop eventLoop(guard_);
    while (true) {
        std::uint32_t status = 0;
        const bool read = launcher_.ReadStatus(launch_.ProcessInfo, status);
        if (read) launch_.ClientExitCode = status;
        const bool running = read && status == kStillActive;
        QCoreApplication::processEvents(running && !launch_.Closing ? QEventLoop::WaitForMoreEvents
                                                                   : QEventLoop::AllEvents);
        if (!running || launch_.Closing) break;
    }

    if (launch_.Closing) return;
    Exec->setEnabled(true);
    GetCurrent->setEnabled(true);
    if (focusBefore && focusBefore->isEnabled()) focusBefore->setFocus();
}

}  // namespace brisko
