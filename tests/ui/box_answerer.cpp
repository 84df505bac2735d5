/*
 * Polls for the active modal widget every 5 ms and, when it is a visible message box, records its
 * contents and then answers it as told. This works from inside a blocking box because the box runs
 * an event loop of its own, in which the timer keeps firing.
 */
#include "box_answerer.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace brisko::test {

BoxAnswerer::BoxAnswerer(Answer answer) : answer_(answer) {
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    timer_.start(5);
}

void BoxAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    Box seen{box->windowTitle(), box->text(), box->icon(), {}, {}, box->frameGeometry()};
    QList<QAbstractButton*> buttons = box->buttons();
    // Screen order: left to right as laid out.
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    for (QAbstractButton* b : buttons) seen.buttons << b->text();
    if (box->defaultButton())
        seen.defaultButton = box->defaultButton()->text();
    // Recorded before the answer, which may close the box.
    boxes << seen;
    // If no button has this text nothing is pressed, so the box stays open and the next tick
    // records it again.
    auto click = [&](const QString& text) {
        for (QAbstractButton* b : buttons)
            if (b->text() == text)
                b->click();
    };
    switch (answer_) {
        case Answer::Ok:
            click(QStringLiteral("OK"));
            break;
        case Answer::Cancel:
            click(QStringLiteral("Cancel"));
            break;
        case Answer::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Answer::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Answer::CloseBox:
            box->close();
            break;
    }
}

}  // namespace brisko::test
