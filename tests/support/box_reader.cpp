// Preloaded into a real Brisko under a real X display (Xvfb): as soon as Qt's application
// is made, it watches for a message box, writes what the box shows to the file that
// BOX_READER_LOG names (the platform, the caption, the icon, the buttons and the text,
// tab-separated, one line), and presses its OK button, as a user would.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

namespace {

void ReadBoxes() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        QStringList buttons;
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        QFile log(qEnvironmentVariable("BOX_READER_LOG"));
        if (log.open(QIODevice::Append))
            log.write((QGuiApplication::platformName() + '\t' + box->windowTitle() + '\t' +
                       QString::number(box->icon()) + '\t' + buttons.join('|') + '\t' +
                       box->text() + '\n')
                          .toUtf8());
        box->buttons().first()->click();
    });
    timer->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(ReadBoxes)
