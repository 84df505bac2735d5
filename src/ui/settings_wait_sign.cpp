#include "ui/settings_wait_sign.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <thread>

#include "ui/appearance.h"
#include "ui/path_name.h"

namespace brisko {

namespace {

// Where the list is: the sign covers it, since nothing in it can be chosen meanwhile.
const QRect kOverTheList(16, 16, 233, 121);
constexpr int kOwnWidth = 320;  // before the window shows
constexpr int kMargin = 8;

}  // namespace

SettingsWaitSign::~SettingsWaitSign() {
    WaitEnded();
}

void SettingsWaitSign::WaitStarted(const std::string& path) {
    const bool onScreen = window_ && window_->isVisible();
    auto* sign = new QLabel(onScreen ? window_ : nullptr);
    sign->setObjectName(QStringLiteral("SettingsWaitSign"));
    sign->setAlignment(Qt::AlignCenter);
    sign->setMargin(kMargin);
    const int width = onScreen ? kOverTheList.width() : kOwnWidth;
    // A path has no blanks to wrap at: one too long for the line loses its middle, the
    // part that tells least; the whole of it is the sign's tooltip.
    const QString whole = PathName(path);
    const QString shown =
        sign->fontMetrics().elidedText(whole, Qt::ElideMiddle, width - 2 * kMargin - 2);
    const QString text = QStringLiteral("Waiting for another Brisko to finish with\n%1 ...");
    sign->setText(text.arg(shown));
    sign->setAccessibleName(text.arg(whole));
    if (shown != whole)
        sign->setToolTip(whole);
    if (onScreen) {
        sign->setFrameStyle(QFrame::Box | QFrame::Plain);
        sign->setAutoFillBackground(true);
        sign->setGeometry(kOverTheList);
        sign->raise();
    } else {
        // Before the window shows, a small window of its own, which takes no focus.
        sign->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sign->setAttribute(Qt::WA_ShowWithoutActivating);
        sign->setWindowTitle(QString::fromLatin1(kWindowCaption));
        sign->setFixedWidth(width);
        sign->adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            sign->move(screen->availableGeometry().center() - sign->rect().center());
    }
    sign->show();
    sign_ = sign;
    if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
}

void SettingsWaitSign::WaitEnded() {
    delete sign_.data();
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

void SettingsWaitSign::Pause(std::chrono::milliseconds pause) {
    // Paints, the window system's own events and timers; no input, and no request from
    // another start (their sockets), which would begin a change of their own.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
    std::this_thread::sleep_for(pause);
}

}  // namespace brisko
