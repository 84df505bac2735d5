#pragma once

#include <QLineEdit>
#include <QValidator>
#include <functional>

namespace brisko {

// Keeps out of the profile name what a name must not hold, however it arrives (typed,
// pasted, dropped): what IsProfileNameCharacter refuses, and any character that the
// settings file's code page (Windows-1252) has no byte for.
class ProfileNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    static bool Allowed(QChar c);
    State validate(QString& input, int& pos) const override;

    // Told of the first character that a validation took out.
    std::function<void(QChar)> onRefused;
};

// The name box. Hands each typed character to a key handler first, which may drop it by
// setting it to zero (what arrives otherwise, pasted for one, the validator filters), and reports
// when the focus leaves it for another control of the window (not for another program, a menu, or
// the window's minimising or closing).
class NameBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NameBox(QWidget* parent);

    // The key handler: the typed character as a Windows-1252 byte, 13 for Enter.
    std::function<void(char& key)> onKeyPress;
    std::function<void()> onExit;

    // A character kept out of the name: the box beeps and says which, in a short hint
    // below it, as an edit box does for a key it refuses.
    void Refuse(QChar c);
    static QString RefusalText(QChar c);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace brisko
