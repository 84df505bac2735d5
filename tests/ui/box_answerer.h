#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace brisko::test {

// Answers every modal message box that opens while it lives, and records what it showed.
class BoxAnswerer : public QObject {
public:
    enum class Answer { Ok, Cancel, Escape, Enter, CloseBox };
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QStringList buttons;  // in their order on the screen
        QString defaultButton;
        QRect geometry;  // on the screen
    };

    explicit BoxAnswerer(Answer answer = Answer::Ok);
    void SetAnswer(Answer answer) { answer_ = answer; }
    QList<Box> boxes;

private:
    void Poll();
    Answer answer_;
    QTimer timer_;
};

}  // namespace brisko::test
