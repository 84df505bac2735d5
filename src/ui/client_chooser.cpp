/*
 * Finds the mail client's program file, asking the user only when the search does not settle it.
 * The search result is passed on as it stands when it holds a single path; otherwise a list
 * dialog, a file dialog or both follow. The list dialog reports through its result code which way
 * to go on, and its pick is read after it has closed. One search object serves both the lookup and
 * the file dialog's starting folder.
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
#include "ui/appearance.h"
#include "ui/path_name.h"

namespace brisko {

namespace {

// The file chooser, opened where a Windows program is most likely to be.
std::optional<std::string> AskForClient(const ClientSearch& search) {
    QString start = PathName(search.home);
    // Only the first prefix counts; without one, the dialog opens in the home folder.
    for (const std::string& prefix : UserWinePrefixes(search)) {
        start = PathName(prefix + "/drive_c");
        break;
    }
    QFileDialog dialog(nullptr, QStringLiteral("Where is Eudora.exe?"), start);
    dialog.setObjectName(QStringLiteral("ClientFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // File names on this system tell letter case apart; Windows programs' do not.
    dialog.setNameFilters({QStringLiteral("Eudora (eudora.exe Eudora.exe EUDORA.EXE)"),
                           QStringLiteral("Windows programs (*.exe *.Exe *.EXE)"),
                           QStringLiteral("All files (*)")});
    // The emptiness test keeps front() off an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return CorePath(dialog.selectedFiles().front());
}

}  // namespace

ClientChoiceDialog::ClientChoiceDialog(const std::vector<std::string>& clients, QWidget* parent)
    : QDialog(parent), clients_(clients) {
    setObjectName(QStringLiteral("ClientChoice"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Brisko found more than one Eudora.exe. "
                                                "Which one shall it switch?"),
                                 this));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Clients"));
    // Rows follow the order of clients_, so a row number is also an index into it; sorting the
    // list would break Chosen().
    for (const std::string& client : clients_) list_->addItem(PathName(client));
    list_->setCurrentRow(0);
    // Wide enough for the longest path, tall enough for a few without scrolling.
    list_->setMinimumWidth(list_->sizeHintForColumn(0) + 32);
    // Three clients give three rows; twenty give eight, and the rest scroll.
    const int rows = std::min<int>(static_cast<int>(clients_.size()), 8);
    list_->setFixedHeight(rows * list_->sizeHintForRow(0) + 2 * list_->frameWidth() + 4);
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* other =
        buttons->addButton(QStringLiteral("Other..."), QDialogButtonBox::ActionRole);
    other->setObjectName(QStringLiteral("Other"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // An ActionRole button emits neither accepted nor rejected, so it closes the dialog itself,
    // with 2 beside Rejected's 0 and Accepted's 1.
    connect(other, &QPushButton::clicked, this, [this] { done(kOther); });
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Empty when no row is current, since currentRow() is then -1.
std::string ClientChoiceDialog::Chosen() const {
    const int row = list_->currentRow();
    return row >= 0 && row < static_cast<int>(clients_.size()) ? clients_[row] : std::string();
}

std::optional<std::string> LocateClient() {
    const ClientSearch search = ClientSearch::FromEnvironment();
    const std::vector<std::string> found = FindClients(search);
    if (found.size() == 1)
        return found.front();
    if (found.size() > 1) {
        ClientChoiceDialog choice(found);
        const int result = choice.exec();
        // Accepted with no row current falls to the next test and, not being kOther, ends as a
        // cancel does.
        if (result == QDialog::Accepted && !choice.Chosen().empty())
            return choice.Chosen();
        if (result != ClientChoiceDialog::kOther)
            return std::nullopt;
    }
    return AskForClient(search);
}

}  // namespace brisko
