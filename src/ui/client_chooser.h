#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "startup/startup_checks.h"

class QListWidget;

namespace brisko {

// The mail clients found for a start that names none, each with the settings file it
// would use: the user picks one, or asks for the file chooser instead.
class ClientChoiceDialog : public QDialog {
    Q_OBJECT
public:
    // What the dialog ends with besides Accepted (a client picked) and Rejected.
    static constexpr int kOther = 2;

    explicit ClientChoiceDialog(const std::vector<ResolvedStart>& starts,
                                QWidget* parent = nullptr);
    // The start picked.
    std::optional<ResolvedStart> Chosen() const;

private:
    std::vector<ResolvedStart> starts_;
    QListWidget* list_;
};

// For a start that names no client, where Brisko's own folder holds none and no good
// start is remembered: looks for one in the user's Wine prefixes, each with the settings
// of the data folders there. One found is the one; several (clients, or data folders of
// one) are offered in a ClientChoiceDialog; none, or the user's wish, opens a file
// chooser, "Where is Eudora.exe?". Nothing when the user cancels.
std::optional<ResolvedStart> LocateClient(const std::string& ownExecutable,
                                          const std::string& configFolder);

// For a client whose settings file is neither beside it nor where the client keeps it:
// a file chooser, "Where is Eudora.ini?", opened at the most likely of the folders looked
// in. The file chosen, its folder the mail folder; nothing when the user cancels.
bool AskForSettings(ResolvedStart& start);

}  // namespace brisko
