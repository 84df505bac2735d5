// The window while another Brisko, a process of its own, holds the settings file's turn:
// at the start and at a click it shows the busy cursor and says what it waits for, keeps
// painting, goes on once the turn is free, and gives up at its limit with the error box
// and the file as it was.
#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>

#include "box_answerer.h"
#include "support/child_process.h"
#include "sync/session.h"
#include "ui/appearance.h"
#include "ui/profile_list_box.h"
#include "window_fixture.h"

#ifdef _WIN32

class SettingsWaitWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QSKIP(
            "No Windows version of test::RunningProgram yet, to run the other Brisko beside "
            "the window; the core's wait is tested under Wine in core_tests");
    }
};

#else

#include "support/turn_holder.h"

using namespace brisko;
using test::TurnHolder;

namespace {

const std::string kFile =
    "[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\nSavePasswordText=a\r\n"
    "\r\n[Brisko]\r\nWork={Ann},{ann},{ann@x},{a}\r\nHome={Bo},{bo},{bo@y},{b}\r\n";

// The wait's sign, wherever it is on show.
QLabel* WaitSign() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == "SettingsWaitSign")
            return qobject_cast<QLabel*>(top);
        if (auto* sign = top->findChild<QLabel*>("SettingsWaitSign"); sign && sign->isVisible())
            return sign;
    }
    return nullptr;
}

bool BusyCursor() {
    return QApplication::overrideCursor() &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// Runs `step` every few milliseconds while the window waits (its timers run in the wait),
// until it says it is done; whatever happens, `end` runs after at most 20 s, so that a
// wait that never shows cannot hang the test.
class DuringTheWait : public QObject {
public:
    DuringTheWait(std::function<bool()> step, std::function<void()> end)
        : step_(std::move(step)), end_(std::move(end)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (step_() || ++ticks_ > 2000)
                Finish();
        });
        timer_.start(10);
    }
    ~DuringTheWait() override { Finish(); }
    bool finishedInTime() const { return ticks_ <= 2000; }

private:
    void Finish() {
        timer_.stop();
        if (end_)
            std::exchange(end_, nullptr)();
    }
    std::function<bool()> step_;
    std::function<void()> end_;
    QTimer timer_;
    int ticks_ = 0;
};

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

class SettingsWaitWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpAppearance(*qApp); }

    // Before the window is on the screen, the sign is a small window of its own.
    void aStartThatWaitsSaysWhyAndGoesOnOnceTheTurnIsFree() {
        test::MailFolder folder(kFile);
        auto holder = std::make_unique<TurnHolder>(folder.IniPath());
        QVERIFY(holder->HasTheTurn());
        test::BoxAnswerer boxes;  // none is expected; one left open would hang the test
        QString shown;
        bool busy = false;
        DuringTheWait wait(
            [&] {
                QLabel* sign = WaitSign();
                if (!sign)
                    return false;
                shown = sign->text();
                busy = BusyCursor();
                return true;
            },
            [&] { holder.reset(); });
        auto window = folder.MakeWindow();
        QVERIFY(wait.finishedInTime());
        QCOMPARE(shown, "Waiting for another Brisko to finish with\n" +
                            QString::fromStdString(folder.IniPath()) + " ...");
        QVERIFY(busy);
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(window->StartedWell());
        QCOMPARE(WaitSign(), nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Over the list, while the window keeps painting; the click's change is made once the
    // other Brisko has finished, and not before.
    void aClickThatWaitsKeepsPaintingAndAppliesOnceTheTurnIsFree() {
        test::MailFolder folder(kFile);
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        const std::string before = folder.IniBytes();
        auto holder = std::make_unique<TurnHolder>(folder.IniPath());
        QVERIFY(holder->HasTheTurn());

        test::BoxAnswerer boxes;
        PaintCounter painted;
        QRect over;
        bool busy = false, unchanged = true;
        DuringTheWait wait(
            [&] {
                unchanged = unchanged && folder.IniBytes() == before;
                QLabel* sign = WaitSign();
                if (!sign)
                    return false;
                if (over.isNull()) {  // first seen: ask for a paint, which the wait must do
                    over = sign->geometry();
                    busy = BusyCursor();
                    window->Edit2->installEventFilter(&painted);
                    window->Edit2->update();
                }
                return painted.paints > 0;
            },
            [&] { holder.reset(); });
        QTest::mouseClick(window->ProfileList->viewport(), Qt::LeftButton, {},
                          test::RowCenter(window->ProfileList, 1));
        QVERIFY(QTest::qWaitFor([&] { return folder.IniBytes() != before; }, 20000));
        QVERIFY(wait.finishedInTime());
        QVERIFY(unchanged);
        QVERIFY(busy);
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(painted.paints > 0);
        QCOMPARE(over, window->ProfileList->geometry());
        QVERIFY(folder.IniBytes().find("RealName=Bo\r\n") != std::string::npos);
        QCOMPARE(WaitSign(), nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The start's notice of what it did about a save cut short is a box, which may stay
    // open for long: by then the start's turn is over, and another Brisko need not wait for
    // it. Here a copy that Brisko did not make, which it sets aside and never plays back.
    void theStartsNoticeOfACopySetAsideHoldsNoTurn() {
        test::MailFolder folder(kFile);
        const std::string ini = folder.IniPath();
        const std::string torn = "[Settings]\r\nRealName=Bo";
        test::WriteBytes(ini, torn);
        const std::string copy = ini + ".brisko-backup";
        test::WriteBytes(copy, "Brisko undo 1 " + std::to_string(kFile.size()) +
                                   " 20 0000000000000000 " + std::to_string(ini.size()) + ":" +
                                   ini + "\n" + kFile);
        QString told;
        test::ProgramRun other;
        QTimer whileTheBoxIsOpen;
        connect(&whileTheBoxIsOpen, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            whileTheBoxIsOpen.stop();
            told = qobject_cast<QMessageBox*>(box)->text();
            other = test::RunProgram(SAVE_ONCE, {ini, "open"}, {}, 5000);
            box->close();
        });
        whileTheBoxIsOpen.start(10);
        auto window = folder.MakeWindow();
        QVERIFY(window->StartedWell());
        const QString kept = QString::fromStdString(copy) + ".";
        QVERIFY2(told.startsWith("Brisko did not put back " + QString::fromStdString(ini) +
                                 " from " + QString::fromStdString(copy) +
                                 ", which is not its own copy of the file as it is now: the copy "
                                 "is kept as " +
                                 kept),
                 qPrintable(told));
        QVERIFY(test::Exists(told.mid(told.indexOf(kept)).toStdString()));
        QVERIFY(!test::Exists(copy));
        QVERIFY(other.finished);
        QCOMPARE(other.exitStatus, 0);
        QCOMPARE(other.errors, std::string());
        QCOMPARE(folder.IniBytes(), torn);
    }

    // A Brisko stopped while it had its turn never lets go: the click ends in the error box,
    // and the file is left as it was.
    void aClickGivesUpOnABriskoThatNeverFinishes() {
        test::MailFolder folder(kFile);
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        const std::string before = folder.IniBytes();
        TurnHolder holder(folder.IniPath());
        QVERIFY(holder.HasTheTurn());
        QCOMPARE(::kill(static_cast<pid_t>(holder.program.pid()), SIGSTOP), 0);
        window->session().settingsLock.SetWaitLimit(std::chrono::milliseconds(1500));

        test::BoxAnswerer boxes;
        QTest::mouseClick(window->ProfileList->viewport(), Qt::LeftButton, {},
                          test::RowCenter(window->ProfileList, 1));
        QVERIFY(QTest::qWaitFor([&] { return !boxes.boxes.isEmpty(); }, 20000));
        QCOMPARE(boxes.boxes.first().text,
                 "Unable to use " + QString::fromStdString(folder.IniPath()) +
                     ": another Brisko has been working on it for 2 seconds without finishing, "
                     "so nothing was changed.");
        QCOMPARE(folder.IniBytes(), before);
        QCOMPARE(WaitSign(), nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
};

#endif

QTEST_MAIN(SettingsWaitWindowTest)
#include "settings_wait_window_test.moc"
