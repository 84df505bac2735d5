#include "ui/brisko_form.h"

#include <QAccessibleWidget>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "launcher/client_paths.h"
#include "startup/remembered_paths.h"
#include "startup/startup_checks.h"
#include "sync/profile_sync.h"
#include "ui/appearance.h"
#include "ui/bevel_frame.h"
#include "ui/brisko_form_private.h"
#include "ui/client_chooser.h"
#include "ui/error_text.h"
#include "ui/hint_controller.h"
#include "ui/message_boxes.h"
#include "ui/name_box.h"
#include "ui/path_name.h"
#include "ui/pending_profile_line.h"
#include "ui/picture_button.h"
#include "ui/profile_list_box.h"
#include "ui/settings_file_watch.h"
#include "ui/windows1252.h"

namespace brisko {

namespace {

// How often a client that the window did not start is looked for while a profile waits for
// its end: a look at the system's processes costs a few milliseconds.
constexpr int kPendingCheckPause = 500;  // ms

QFont DesignFont(const char* family, int pixelHeight, bool bold = false) {
    QFont font(InstalledFamily(family));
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

template <typename Box = QLineEdit>
Box* MakeBox(const char* objectName, int left, int top, QWidget* parent) {
    auto* box = new Box(parent);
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

// A value wider than its box: the box shows its start, and its tooltip the whole of it.
void FollowLongText(QLineEdit* box) {
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
        const int room = box->width() - 8;  // the frame and the text's margins
        box->setToolTip(box->fontMetrics().horizontalAdvance(text) > room ? text : QString());
    });
}

// Shows a value from its start, wherever the box's cursor was.
void ShowText(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->setCursorPosition(0);
}

// Qt gives a plain top-level widget the role of a pane; a screen reader must find the
// main window as a frame, named by its caption.
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(TBriskoForm::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

TBriskoForm::TBriskoForm(StartInput input, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      d_(std::make_unique<Private>(*this, std::move(input))) {
    d_->hints = new HintController(this);
    setObjectName(QStringLiteral("BriskoForm"));
    setWindowTitle(QString::fromLatin1(kWindowCaption));
    setWindowIconText(QString::fromLatin1(kApplicationTitle));
    setWindowIcon(ApplicationIcon());
    setFont(DesignFont("MS Sans Serif", 11));
    setFixedSize(262, 342);
    QAccessible::installFactory(MainWindowAccessible);  // once: Qt keeps each factory once
    CreateControls();
    FormCreate(this);
    if (d_->startedWell) {
        d_->watch = new SettingsFileWatch(PathName(d_->session.paths.clientIniPath), this);
        connect(d_->watch, &SettingsFileWatch::changed, this, [this] { SettingsFileChanged(); });
    }
}

TBriskoForm::~TBriskoForm() = default;

bool TBriskoForm::StartedWell() const {
    return d_->startedWell;
}

const Session& TBriskoForm::session() const {
    return d_->session;
}

const LaunchState& TBriskoForm::launchState() const {
    return d_->launch;
}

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

    Exit =
        new PictureButton(ButtonPicture::Exit, QStringLiteral("Exit without running Eudora"), this);
    Exit->setObjectName(QStringLiteral("Exit"));
    Exit->setGeometry(216, 312, 33, 25);

    Edit1 = MakeBox<NameBox>("Edit1", 24, 169, this);
    Edit2 = MakeBox("Edit2", 24, 203, this);
    Edit3 = MakeBox("Edit3", 24, 238, this);
    Edit4 = MakeBox("Edit4", 24, 272, this);
    MakeReadOnly(Edit2);
    MakeReadOnly(Edit3);
    MakeReadOnly(Edit4);

    GetCurrent =
        new PictureButton(ButtonPicture::GetCurrent,
                          QStringLiteral("Update Brisko from current Eudora settings"), this);
    GetCurrent->setObjectName(QStringLiteral("GetCurrent"));
    GetCurrent->setGeometry(168, 312, 33, 25);

    d_->pendingLine = new PendingProfileLine(this);
    d_->pendingCheck.setInterval(kPendingCheckPause);
    connect(&d_->pendingCheck, &QTimer::timeout, this, [this] { CheckPendingProfile(); });

    for (PictureButton* button : {Exec, GetCurrent, Exit}) d_->hints->Watch(button);
    WireEvents();

    // What a screen reader says of each control: the buttons what they do (their hints
    // stay their descriptions), the boxes the label above them, the list what it holds.
    Exec->setAccessibleName(QStringLiteral("Run Eudora"));
    GetCurrent->setAccessibleName(QStringLiteral("Update from Eudora"));
    Exit->setAccessibleName(QStringLiteral("Exit"));
    ProfileList->setAccessibleName(QStringLiteral("Profiles"));
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(Edit3);
    Label4->setBuddy(Edit4);
    for (QLineEdit* box : {static_cast<QLineEdit*>(Edit1), Edit2, Edit3, Edit4})
        FollowLongText(box);

    // Alt+R runs the client, as the run button does.
    Exec->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));

    // Tab goes through the window as it is laid out: the list, the name box below it, then
    // the buttons from left to right.
    setTabOrder(ProfileList, Edit1);
    setTabOrder(Edit1, Exec);
    setTabOrder(Exec, GetCurrent);
    setTabOrder(GetCurrent, Exit);

    Exec->setFocus();  // the control with the focus when the window first shows
}

void TBriskoForm::Private::SetProfileNames(const std::vector<std::string_view>& names) {
    window.ProfileList->clear();
    for (const std::string_view name : names) window.ProfileList->addItem(FromWindows1252(name));
    nameBoxShowsProfile = false;  // the entries may have moved: show one before renaming
}

void TBriskoForm::Private::AppendProfileName(const std::string& name) {
    window.ProfileList->addItem(FromWindows1252(name));
}

void TBriskoForm::Private::SelectProfile(int index) {
    window.ProfileList->setCurrentRow(index);
}

void TBriskoForm::Private::ShowDetails(const ProfileDetails& details) {
    // setText runs none of the name box's change handling: that follows textEdited, which
    // only the user's own edits emit.
    ShowText(window.Edit1, FromWindows1252(details.name));
    ShowText(window.Edit2, FromWindows1252(details.realName));
    ShowText(window.Edit3, FromWindows1252(details.popAccount));
    ShowText(window.Edit4, FromWindows1252(details.returnAddress));
    nameBoxShowsProfile = true;
}

void TBriskoForm::Private::ShowIdentityOnly(const ProfileDetails& details) {
    window.Edit1->clear();
    ShowText(window.Edit2, FromWindows1252(details.realName));
    ShowText(window.Edit3, FromWindows1252(details.popAccount));
    ShowText(window.Edit4, FromWindows1252(details.returnAddress));
    nameBoxShowsProfile = false;
}

// Which settings file the window switches, where a person sees it at once: after the
// caption in the title bar (the task bar keeps the application title), and for a screen
// reader as the window's description.
void TBriskoForm::ShowSettingsFile() {
    const QString file = QDir::toNativeSeparators(PathName(d_->session.paths.clientIniPath));
    setWindowTitle(QString::fromLatin1(kWindowCaption) + QStringLiteral(" - ") + file);
    setAccessibleDescription(QStringLiteral("Settings file: ") + file);
}

void TBriskoForm::FormCreate(QObject*) {
    d_->session = Session{};
    d_->session.settingsLock.SetWaiter(&d_->waitSign);
    const PathFlavour flavour = NativePathFlavour();
    const std::string config = ConfigFolder();
    ResolvedStart start = ResolveStartIn(d_->input, config);
    const auto report = [](const Message& message) { ShowPlainMessage(MessageText(message)); };
    if (const std::optional<Message> misplaced = SettingsFileAsClient(start.paths)) {
        report(*misplaced);
        return;
    }
    // Asked for and cancelled: the user knows already, no message follows.
    if (!start.clientKnown) {
        std::optional<ResolvedStart> located = LocateClient(d_->input.ownExecutable, config);
        if (!located)
            return;
        start = std::move(*located);
    }
    if (!start.settingsKnown && !AskForSettings(start))
        return;
    d_->session.paths = start.paths;
    d_->startedWell = CheckStartPaths(d_->session.paths, flavour, report) &&
                      CheckClientPaths(d_->session.paths, report);
    if (!d_->startedWell)
        return;
    // A save that a killed Brisko left half done is undone before anything reads the file.
    // What that did is told once the turn is over: the box may stay open for long.
    std::optional<Message> notice;
    try {
        const auto turn = d_->session.SettingsTurn();
        notice = d_->session.settingsLock.TakeNotice();
    } catch (const BriskoError& e) {
        ShowPlainMessage(MessageText(e.message()));
        d_->startedWell = false;
        return;
    }
    if (notice)
        ShowPlainMessage(MessageText(*notice));
    RememberPaths(config, d_->session.paths);
    ShowSettingsFile();
}

}  // namespace brisko
