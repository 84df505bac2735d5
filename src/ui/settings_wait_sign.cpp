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

}  // namespace

SettingsWaitSign::~SettingsWaitSign() {
    WaitEnded();
}

void SettingsWaitSign::WaitStarted(const std::string& path) {
    const QString text =
        QStringLiteral("Waiting for another Brisko to finish with %1 ...").arg(PathName(path));
    const bool onScreen = window_ && window_->isVisible();
    auto* sign = new QLabel(text, onScreen ? window_ : nullptr);
    sign->setObjectName(QStringLiteral("SettingsWaitSign"));
    sign->setWordWrap(true);
    sign->setAlignment(Qt::AlignCenter);
    sign->setMargin(8);
    sign->setAccessibleName(text);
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
        sign->setFixedWidth(320);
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
