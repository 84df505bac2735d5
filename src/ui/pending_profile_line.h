#pragma once

#include <QLabel>
#include <optional>
#include <string>

namespace brisko {

// The line over the profile list that says which profile waits for the mail client's end
// to become its identity: "Brisko applies "Work" when Eudora ends". It sits in the margin
// above the list, so that the list and everything below it stay where they are and usable.
// Hidden while no profile waits.
class PendingProfileLine : public QLabel {
    Q_OBJECT
public:
    explicit PendingProfileLine(QWidget* window);

    // The profile's name as the settings file holds it (Windows-1252), or nothing.
    void Show(const std::optional<std::string>& profile);
};

}  // namespace brisko
