/*
 * Finds the mail client to work on and, where needed, its settings file, asking the user only when
 * the search leaves a choice open. LocateClient turns each client found into one or more starts: a
 * single start is returned without a question, several go through the list dialog, and none, or
 * the dialog's third way out, leads to a file chooser. AskForSettings fills in the settings of a
 * start that is already there. An empty result or false means that the user cancelled.
 */
#include "ui/client_chooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "startup/client_search.h"
#include "startup/file_probe.h"
#include "ui/appearance.h"
#include "ui/path_name.h"

namespace brisko {

namespace {

// A file chooser's answer as the core takes paths: on Windows it gives "C:/Eudora/...",
// and the Windows path rules split at "\" only.
std::optional<std::string> AskForFile(const char* objectName, const QString& caption,
                                      const QString& start, const QStringList& filters) {
    QFileDialog dialog(nullptr, caption, start);
    dialog.setObjectName(QString::fromLatin1(objectName));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    // Cancelling and accepting without a file both count as no answer, so front() below has an
    // entry to read.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return CorePath(QDir::toNativeSeparators(dialog.selectedFiles().front()));
}

// The file chooser, opened where a Windows program is most likely to be.
std::optional<std::string> AskForClient(const ClientSearch& search) {
    QString start = PathName(search.home);
    // Only the first prefix counts: the loop merely covers the case of an empty list, which leaves
    // the home folder as the place to open.
    for (const std::string& prefix : UserWinePrefixes(search)) {
        start = PathName(prefix + "/drive_c");
        break;
    }
    // The first program folder, when there is one, replaces whatever was picked above.
    for (const std::string& folder : search.programFolders) {  // Windows: Program Files (x86)
        start = PathName(folder);
        break;
    }
    // File names on this system tell letter case apart; Windows programs' do not.
    return AskForFile("ClientFileDialog", QStringLiteral("Where is Eudora.exe?"), start,
                      {QStringLiteral("Eudora (eudora.exe Eudora.exe EUDORA.EXE)"),
                       QStringLiteral("Windows programs (*.exe *.Exe *.EXE)"),
                       QStringLiteral("All files (*)")});
}

// A client, once with each settings file found for it (or once without one).
void AddStarts(std::vector<ResolvedStart>& starts, ResolvedStart start, PathOrigin origin) {
    start.clientOrigin = origin;
    // With no settings file or just one, the start goes in as it was resolved. With three, three
    // copies go in, alike but for the settings each one uses.
    if (start.settingsFound.size() < 2) {
        starts.push_back(std::move(start));
        return;
    }
    for (const SettingsFound& found : start.settingsFound) {
        ResolvedStart one = start;
        one.UseSettings(found);
        starts.push_back(std::move(one));
    }
}

QString EntryText(const ResolvedStart& start) {
    return PathName(start.paths.clientExePath) + QStringLiteral("\n    ") +
           (start.settingsKnown ? PathName(start.paths.clientIniPath)
                                : QStringLiteral("(Eudora.ini not found)"));
}

}  // namespace

ClientChoiceDialog::ClientChoiceDialog(const std::vector<ResolvedStart>& starts, QWidget* parent)
    : QDialog(parent), starts_(starts) {
    setObjectName(QStringLiteral("ClientChoice"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Brisko found more than one Eudora. "
                                                "Which one shall it switch?"),
                                 this));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Clients"));
    // Row i of the list shows starts_[i]. Chosen() relies on this, so the list must not be sorted
    // or filtered on its own.
    for (const ResolvedStart& start : starts_) list_->addItem(EntryText(start));
    // A row is current from the beginning, so OK has an answer even if the user touches nothing.
    list_->setCurrentRow(0);
    // Wide enough for the longest path, tall enough for a few without scrolling.
    list_->setMinimumWidth(list_->sizeHintForColumn(0) + 32);
    // Two starts give a list two rows high; nine give six rows, and the rest are scrolled to. The
    // first row's height can stand for the others because every entry has two lines of text.
    const int rows = std::min<int>(static_cast<int>(starts_.size()), 6);
    list_->setFixedHeight(rows * list_->sizeHintForRow(0) + 2 * list_->frameWidth() + 4);
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* other =
        buttons->addButton(QStringLiteral("Other..."), QDialogButtonBox::ActionRole);
    other->setObjectName(QStringLiteral("Other"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Closes the dialog with a result that is neither Accepted nor Rejected, by which LocateClient
    // tells this button from Cancel.
    connect(other, &QPushButton::clicked, this, [this] { done(kOther); });
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

std::optional<ResolvedStart> ClientChoiceDialog::Chosen() const {
    const int row = list_->currentRow();
    // The list reports row -1 when no entry is current.
    if (row < 0 || row >= static_cast<int>(starts_.size()))
        return std::nullopt;
    return starts_[row];
}

std::optional<ResolvedStart> LocateClient(const std::string& ownExecutable,
                                          const std::string& configFolder) {
    const ClientSearch search = ClientSearch::FromEnvironment();
    std::vector<ResolvedStart> starts;
    // Two clients, one of them with two settings files, make three starts here, so the dialog can
    // also open for a single client.
    for (const std::string& client : FindClients(search))
        AddStarts(starts, ResolveStartIn(StartInput{ownExecutable, {client}}, configFolder),
                  PathOrigin::Found);
    if (starts.size() == 1)
        return starts.front();
    if (starts.size() > 1) {
        ClientChoiceDialog choice(starts);
        const int result = choice.exec();
        if (result == QDialog::Accepted && choice.Chosen())
            return choice.Chosen();
        // Cancel ends the search here; only the wish for another file goes on to the chooser
        // below.
        if (result != ClientChoiceDialog::kOther)
            return std::nullopt;
    }
    const std::optional<std::string> chosen = AskForClient(search);
    if (!chosen)
        return std::nullopt;
    ResolvedStart start = ResolveStartIn(StartInput{ownExecutable, {*chosen}}, configFolder);
    start.clientOrigin = PathOrigin::Chosen;
    return start;
}

// Changes the start only once a file has been picked; on false it is as the caller passed it.
bool AskForSettings(ResolvedStart& start) {
    // The first folder looked in after the program's own that is there (the data folder,
    // empty as the client's installer leaves it), else the program's.
    std::string folder = start.settingsLooked.empty() ? std::string() : start.settingsLooked.front();
    // Begins at 1 because the front entry is already the fallback. With A, B and C looked in and B
    // missing, C is taken; an empty list skips the loop and leaves the folder empty.
    for (std::size_t i = 1; i < start.settingsLooked.size(); ++i)
        if (DirectoryExists(WithClosingSeparator(start.settingsLooked[i], NativePathFlavour()))) {
            folder = start.settingsLooked[i];
            break;
        }
    const std::optional<std::string> chosen =
        AskForFile("SettingsFileDialog", QStringLiteral("Where is Eudora.ini?"), PathName(folder),
                   {QStringLiteral("Eudora settings (eudora.ini Eudora.ini EUDORA.INI)"),
                    QStringLiteral("Settings files (*.ini *.Ini *.INI)"),
                    QStringLiteral("All files (*)")});
    if (!chosen)
        return false;
    start.UseSettings(SettingsFound{*chosen, DirectoryPart(*chosen, NativePathFlavour()),
                                    PathOrigin::Chosen});
    return true;
}

}  // namespace brisko
