// The program's message boxes for a test build of the whole program: each box is written
// to the file that BRISKO_TEST_MESSAGE_LOG names (caption, icon, buttons, text, one line
// each) and answered with its default button at once, so that a test can run the real
// start-up without anyone at the screen. The shipped program links ui/message_boxes.cpp.
#include <QFile>

#include "ui/appearance.h"
#include "ui/message_boxes.h"

namespace brisko {

namespace {

void Record(const char* caption, const char* icon, const char* buttons, const QString& text) {
    QFile log(qEnvironmentVariable("BRISKO_TEST_MESSAGE_LOG"));
    if (!log.open(QIODevice::Append))
        return;
    log.write((QString::fromLatin1(caption) + '\t' + icon + '\t' + buttons + '\t' + text + '\n')
                  .toUtf8());
}

}  // namespace

void ShowPlainMessage(const QString& text, QWidget*) {
    Record(kApplicationTitle, "none", "OK", text);
}

void ShowErrorBox(const QString& message, QWidget*) {
    Record(kApplicationTitle, "critical", "OK", message + '.');
}

bool ConfirmWarning(const QString& question, QWidget*) {
    Record("Warning", "warning", "OK|Cancel", question);
    return true;
}

}  // namespace brisko
