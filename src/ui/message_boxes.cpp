#include "ui/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/appearance.h"

namespace brisko {

namespace {

int Run(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::NoButton);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    return box.exec();
}

}  // namespace

bool ConfirmWarning(const QString& question) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), question,
                    QMessageBox::NoButton);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

void ShowPlainMessage(const QString& text) {
    Run(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle), text);
}

void ShowErrorBox(const QString& message) {
    Run(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), message + '.');
}

}  // namespace brisko
