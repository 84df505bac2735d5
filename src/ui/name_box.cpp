#include "ui/name_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolTip>
#include <limits>

#include "profiles/profile_name.h"
#include "ui/windows1252.h"

namespace brisko {

namespace {
constexpr int kRefusalHintTime = 2500;  // ms, as long as a button's hint
}  // namespace

bool ProfileNameValidator::Allowed(QChar c) {
    const std::optional<char> byte = ToWindows1252(c);
    return byte && IsProfileNameCharacter(*byte);
}

QValidator::State ProfileNameValidator::validate(QString& input, int& pos) const {
    QString kept;
    kept.reserve(input.size());
    int newPos = pos;
    std::optional<QChar> refused;
    for (int i = 0; i < input.size(); ++i) {
        if (Allowed(input[i])) {
            kept.append(input[i]);
            continue;
        }
        if (!refused)
            refused = input[i];
        if (i < pos)
            --newPos;
    }
    input = kept;
    pos = newPos;
    if (refused && onRefused)
        onRefused(*refused);
    return Acceptable;
}

NameBox::NameBox(QWidget* parent) : QLineEdit(parent) {
    auto* validator = new ProfileNameValidator(this);
    validator->onRefused = [this](QChar c) { Refuse(c); };
    setValidator(validator);
    setMaxLength(std::numeric_limits<int>::max());  // no limit of its own
}

QString NameBox::RefusalText(QChar c) {
    if (!c.isPrint())
        return QStringLiteral("A profile name cannot hold a tab, a line break or a zero character");
    return QStringLiteral("A profile name cannot hold \"%1\"").arg(c);
}

void NameBox::Refuse(QChar c) {
    QApplication::beep();
    QToolTip::showText(mapToGlobal(QPoint(0, height())), RefusalText(c), this, QRect(),
                       kRefusalHintTime);
}

void NameBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        char key = 13;
        if (onKeyPress)
            onKeyPress(key);
        return;  // Enter never reaches the box itself
    }
    const QString text = event->text();
    if (text.size() == 1 && text[0].isPrint()) {
        // A character the file's code page has no byte for never reaches the handler.
        const auto byte = ToWindows1252(text[0]);
        if (!byte) {
            Refuse(text[0]);
            return;
        }
        char key = *byte;
        if (onKeyPress)
            onKeyPress(key);
        if (key == 0) {
            // Dropped as a character no name holds (not by an error, which has its own box).
            if (!ProfileNameValidator::Allowed(text[0]))
                Refuse(text[0]);
            return;
        }
        if (key != *byte) {
            QKeyEvent changed(event->type(), event->key(), event->modifiers(),
                              FromWindows1252(std::string_view(&key, 1)));
            QLineEdit::keyPressEvent(&changed);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void NameBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    switch (event->reason()) {
        case Qt::ActiveWindowFocusReason:  // another program, a modal box, minimise, close
        case Qt::PopupFocusReason:         // the box's own context menu
        case Qt::MenuBarFocusReason:
            return;
        default:
            if (onExit)
                onExit();
    }
}

}  // namespace brisko
