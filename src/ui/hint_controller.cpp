/*
 * Times the tooltips of watched widgets by filtering their events around one single-shot timer.
 * Entering a widget starts the timer and its timeout shows the tip; leaving, pressing or hiding
 * stops it. The target and the clock started on leaving a tip are shared by the widgets, so the
 * short pause works only between those watched by the same controller.
 */
#include "ui/hint_controller.h"

#include <QEvent>
#include <QToolTip>
#include <QWidget>

namespace brisko {

HintController::HintController(QObject* parent) : QObject(parent) {
    showTimer_.setSingleShot(true);
    showTimer_.setTimerType(Qt::PreciseTimer);
    connect(&showTimer_, &QTimer::timeout, this, &HintController::ShowTip);
}

void HintController::Watch(QWidget* button) {
    button->installEventFilter(this);
}

int HintController::PauseForNextTip() const {
    // The clock is invalid until a showing tip is left: 249 ms afterwards gives the 50 ms pause,
    // 250 ms the full 500.
    const bool straightFromTip =
        sinceTipLeft_.isValid() && sinceTipLeft_.elapsed() < kStraightFromWindow;
    return straightFromTip ? kShortHintPause : kHintPause;
}

bool HintController::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::ToolTip:
            return true;  // our timer decides when the tip shows
        case QEvent::Enter:
            target_ = button;
            showTimer_.start(PauseForNextTip());
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            showTimer_.stop();
            if (tipShowing_ && target_ == button) {
                QToolTip::hideText();
                tipShowing_ = false;
                if (event->type() == QEvent::Leave)
                    sinceTipLeft_.start();
            }
            if (event->type() != QEvent::MouseButtonPress)
                target_ = nullptr;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void HintController::ShowTip() {
    // The QPointer is null if the button was destroyed while the timer ran.
    if (!target_ || target_->toolTip().isEmpty())
        return;
    // Just below the button, as the window's hints have always shown.
    const QPoint below = target_->mapToGlobal(QPoint(0, target_->height()));
    QToolTip::showText(below, target_->toolTip(), target_, QRect(), kHintHidePause);
    tipShowing_ = true;
    sinceTipLeft_.invalidate();
}

}  // namespace brisko
