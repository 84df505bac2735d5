#include "ui/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/appearance.h"

namespace brisko {

namespace {

// A box with a parent opens centred over it; one that is shown hidden, minimised or closed
// would open nowhere to be seen, so it goes to the middle of the screen then.
QWidget* Owner(QWidget* over) {
    return over && over->isVisible() && !over->isMinimized() ? over->window() : nullptr;
}

int Run(QMessageBox::Icon icon, const QString& caption, const QString& text, QWidget* over) {
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, Owner(over));
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    return box.exec();
}

}  // namespace

bool ConfirmWarning(const QString& question, QWidget* over) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), question,
                    QMessageBox::NoButton, Owner(over));
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

void ShowPlainMessage(const QString& text, QWidget* over) {
    Run(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle), text, over);
}

void ShowErrorBox(const QString& message, QWidget* over) {
    Run(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), message + '.', over);
}

}  // namespace brisko
