#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace brisko {

// Shows the buttons' hints as tooltips with the window's own timing: after the pointer
// has rested on a button for 500 ms, or 50 ms when it comes straight from a button whose
// tip was showing; each tip goes after 2500 ms or when the pointer leaves its button.
// Qt's own tooltips (700 ms, shown for 10 s) are held off for the watched buttons.
class HintController : public QObject {
    Q_OBJECT
public:
    static constexpr int kHintPause = 500;
    static constexpr int kShortHintPause = 50;
    static constexpr int kHintHidePause = 2500;
    // How soon after leaving a showing tip the pointer must reach the next button for
    // the short pause.
    static constexpr int kStraightFromWindow = 250;

    explicit HintController(QObject* parent);
    void Watch(QWidget* button);

    // The pause before the tip of the button the pointer has just entered.
    int PauseForNextTip() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowTip();

    QTimer showTimer_;
    QPointer<QWidget> target_;
    bool tipShowing_ = false;
    QElapsedTimer sinceTipLeft_;
};

}  // namespace brisko
