#include "ui/message_boxes.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "ui/appearance.h"

namespace brisko {

namespace {

// Test runs of the whole program set BRISKO_TEST_MESSAGE_LOG to a file: each box then
// records its caption, icon and text there and is answered with its default button as
// soon as it shows, so that a test can run the real program without anyone at the screen.
void AnswerForTestRun(QMessageBox& box) {
    const QByteArray logPath = qgetenv("BRISKO_TEST_MESSAGE_LOG");
    if (logPath.isEmpty())
        return;
    QFile log(QString::fromLocal8Bit(logPath));
    if (log.open(QIODevice::Append)) {
        QStringList buttons;
        for (QAbstractButton* b : box.buttons()) buttons << b->text();
        const QString entry = box.windowTitle() + '\t' + QString::number(box.icon()) + '\t' +
                              buttons.join('|') + '\t' + box.text() + '\n';
        log.write(entry.toUtf8());
    }
    QTimer::singleShot(0, &box, [&box] { box.done(0); });
}

int Run(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::NoButton);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    AnswerForTestRun(box);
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
