#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace brisko {

// The mail clients found for a start that names none: the user picks one, or asks for
// the file chooser instead.
class ClientChoiceDialog : public QDialog {
    Q_OBJECT
public:
    // What the dialog ends with besides Accepted (a client picked) and Rejected.
    static constexpr int kOther = 2;

    explicit ClientChoiceDialog(const std::vector<std::string>& clients, QWidget* parent = nullptr);
    // The client picked.
    std::string Chosen() const;

private:
    std::vector<std::string> clients_;
    QListWidget* list_;
};

// For a start that names no client, where Brisko's own folder holds none and no good
// start is remembered: looks for one in the user's Wine prefixes. One found is the one;
// several are offered in a ClientChoiceDialog; none, or the user's wish, opens a file
// chooser, "Where is Eudora.exe?". Nothing when the user cancels.
std::optional<std::string> LocateClient();

}  // namespace brisko
