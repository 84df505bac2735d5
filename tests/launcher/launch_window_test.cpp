// Starting the stand-in mail client from the window and waiting for it, with the real
// child process: what it receives, the buttons during the wait, nested launches, closing
// during the wait, and no zombie left behind.
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <climits>
#include <cstdlib>

#include "box_answerer.h"
#include "stand_in_client.h"
#include "support/child_process.h"
#include "support/client_record.h"
#include "ui/appearance.h"
#include "launcher/launch_state.h"
#include "sync/session.h"
#include "ui/name_box.h"
#include "ui/picture_button.h"
#include "window_fixture.h"

using namespace brisko;

namespace {

// The start of a Windows program's file: enough for it to count as one.
std::string PeImage() {
    std::string image(0x40, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3C] = 0x40;
    return image + std::string("PE\0\0\x64\x86", 6) + std::string(64, '\0');
}

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? buffer : path;
}

}  // namespace

class LaunchWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpAppearance(*qApp); }
    void init() {
        qputenv("STAND_IN_CLIENT_HEADLESS", "1");
        qunsetenv("STAND_IN_CLIENT_EXIT_CODE");
        // The wait's own machinery says nothing on standard error in normal use.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QSocketNotifier")));
    }

    void theClientGetsExactlyItsTwoArgumentsInTheMailFolder() {
        test::MailFolder folder("[Settings]\r\nRealName=Ann\r\n", "mail $HOME; `id` 'q' \"x\" & *");
        test::StandInClient client(folder);
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);

        bool checkedDuringWait = false;
        QTimer::singleShot(0, window.get(), [&] {
            const auto stop = qScopeGuard([&] { client.Stop(); });  // whatever fails here
            QVERIFY(client.WaitStarted());
            QVERIFY(!window->Exec->isEnabled());
            QVERIFY(!window->GetCurrent->isEnabled());
            QVERIFY(window->Exit->isEnabled());
            QVERIFY(window->isMinimized());
            QCOMPARE(window->launchState().ClientExitCode, kStillActive);
            checkedDuringWait = true;
        });
        QTest::mouseClick(window->Exec, Qt::LeftButton);  // returns when the client has ended
        QVERIFY(checkedDuringWait);

        auto record = client.Record();
        QCOMPARE(record["argc"], std::string("2"));
        QCOMPARE(record["argv0"], folder.ExePath());
        QCOMPARE(record["argv1"], folder.IniPath());
        QCOMPARE(record["cwd"], RealPath(folder.Path()));
        QCOMPARE(record["sid"], record["pid"]);  // a session of its own
        QCOMPARE(record["inherited_fds"], std::string("0"));
        QCOMPARE(record["RealName"], std::string("Ann"));

        QVERIFY(window->Exec->isEnabled());
        QVERIFY(window->GetCurrent->isEnabled());
        QVERIFY(!window->isMinimized());
        QCOMPARE(window->launchState().ClientExitCode, 0u);
        QCOMPARE(QApplication::focusWidget(), window->Exec);
        QTRY_VERIFY(!test::ProcessExists(client.Pid()));  // reaped, no zombie
    }

    void theClientsExitStatusIsKept() {
        test::MailFolder folder("[Settings]\r\n");
        test::StandInClient client(folder);
        qputenv("STAND_IN_CLIENT_EXIT_CODE", "3");
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        QTimer::singleShot(0, window.get(), [&] {
            const auto stop = qScopeGuard([&] { client.Stop(); });
            QVERIFY(client.WaitStarted());
        });
        QTest::mouseClick(window->Exec, Qt::LeftButton);
        QCOMPARE(window->launchState().ClientExitCode, 3u);
    }

    // Brought back by the user during the wait, the window is left as the user has it when
    // the client ends: the focus stays in the name box, and nothing typed there is stored.
    void aWindowRestoredDuringTheWaitKeepsItsFocus() {
        test::MailFolder folder("[Settings]\r\nRealName=Ann\r\n");
        test::StandInClient client(folder);
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        const std::string before = folder.IniBytes();
        bool typed = false;
        client.StopOnceStarted(window.get(), [&] {
            window->showNormal();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QTest::mouseClick(window->Edit1, Qt::LeftButton);
            window->Edit1->selectAll();
            QTest::keyClicks(window->Edit1, "My");
            typed = true;
        });
        QTest::mouseClick(window->Exec, Qt::LeftButton);
        QVERIFY(typed);
        QCOMPARE(QApplication::focusWidget(), window->Edit1);
        QCOMPARE(folder.IniBytes(), before);  // no rename stored by a focus moved away
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(window->Edit1->text(), QStringLiteral("My "));
        QVERIFY(window->Exec->isEnabled());
    }

    // A start that fails says why, and leaves the window as it was.
    void aClientThatCannotStartIsReportedAndTheWindowStaysAsItWas() {
        test::MailFolder folder("[Settings]\r\n");
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        const QString exe = QString::fromStdString(folder.ExePath());
        const struct {
            const char* what;
            std::function<void()> breakIt;
            QString says;
        } cases[] = {
            {"gone", [&] { ::unlink(folder.ExePath().c_str()); },
             "Cannot start " + exe + ": No such file or directory."},
            {"no execute bit",
             [&] {
                 test::WriteBytes(folder.ExePath(), "#!/bin/sh\n");
                 ::chmod(folder.ExePath().c_str(), 0644);
             },
             "Cannot start " + exe + ": Permission denied."},
            {"a Windows program without Wine",
             [&] {
                 test::WriteBytes(folder.ExePath(), PeImage());
                 qputenv("WINE", QByteArray::fromStdString(folder.File("no-wine")));
             },
             "Cannot start " + exe + ": it is a Windows program, and the Wine command that WINE "
                                     "names, " + QString::fromStdString(folder.File("no-wine")) +
                 ", was not found."},
        };
        for (const auto& c : cases) {
            ::unlink(folder.ExePath().c_str());
            c.breakIt();
            test::BoxAnswerer boxes;
            QTest::mouseClick(window->Exec, Qt::LeftButton);  // returns when all is done
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes.first().text, c.says);
            QVERIFY2(window->Exec->isEnabled(), c.what);
            QVERIFY(window->GetCurrent->isEnabled());
            QVERIFY2(!window->isMinimized(), c.what);
            QCOMPARE(window->launchState().ClientExitCode, 0u);
        }
        qunsetenv("WINE");
    }

    // The client opens the very file Brisko edits: a relative settings file on the command
    // line reaches it as an absolute path, since it starts in the mail folder.
    void aRelativeSettingsFileReachesTheClientAbsolute() {
        test::MailFolder folder("[Settings]\r\nRealName=Ann\r\n", "mail");
        test::StandInClient client(folder);
        const QString before = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(folder.Path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        TBriskoForm window(StartInput{folder.File("brisko"), {"EUDORA.EXE", "EUDORA.INI", "."}});
        QVERIFY(window.StartedWell());
        test::ShowAndActivate(window);
        client.StopOnceStarted(&window);
        QTest::mouseClick(window.Exec, Qt::LeftButton);
        QCOMPARE(client.Record()["argv0"], folder.ExePath());
        QCOMPARE(client.Record()["argv1"], folder.IniPath());
        QCOMPARE(client.Record()["RealName"], std::string("Ann"));
    }

    void aSecondLaunchInsideTheWaitEndsBothWaitsAndLeavesNoZombie() {
        test::MailFolder folder("[Settings]\r\n");
        test::StandInClient first(folder, "1");
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);

        std::unique_ptr<test::StandInClient> second;
        bool innerReturned = false;
        QTimer::singleShot(0, window.get(), [&] {
            // Should a check fail before the second launch, the first client ends the wait.
            auto stopFirst = qScopeGuard([&] { first.Stop(); });
            QVERIFY(first.WaitStarted());
            stopFirst.dismiss();
            second = std::make_unique<test::StandInClient>(folder, "2");
            second->StopOnceStarted(window.get());
            const auto& paths = window->session().paths;
            window->LaunchClient(paths.clientExePath, paths.clientIniPath, paths.mailDir);
            innerReturned = true;
            QVERIFY(window->Exec->isEnabled());
        });
        QTest::mouseClick(window->Exec, Qt::LeftButton);
        QVERIFY(innerReturned);
        // Both waits have ended with the second client; the first still runs.
        QVERIFY(test::ProcessExists(first.Pid()));
        QVERIFY(!test::IsZombie(first.Pid()));
        QTRY_VERIFY(!test::ProcessExists(second->Pid()));

        // The first ends after both waits: it is reaped all the same.
        first.Stop();
        QTRY_VERIFY(!test::ProcessExists(first.Pid()));
    }

    void closingTheWindowEndsTheWaitAndTheClientRunsOn() {
        test::MailFolder folder("[Settings]\r\n");
        test::StandInClient client(folder);
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        QTimer::singleShot(0, window.get(), [&] {
            auto stop = qScopeGuard([&] { client.Stop(); });
            QVERIFY(client.WaitStarted());
            stop.dismiss();
            window->Exit->click();
        });
        QTest::mouseClick(window->Exec, Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QVERIFY(!window->Exec->isEnabled());
        QVERIFY(!window->GetCurrent->isEnabled());
        const long pid = client.Pid();
        QVERIFY(test::ProcessExists(pid));
        QVERIFY(!test::IsZombie(pid));
        QVERIFY(::getsid(static_cast<pid_t>(pid)) != ::getsid(0));
        client.Stop();
        QTRY_VERIFY(!test::ProcessExists(pid));
    }
};

QTEST_MAIN(LaunchWindowTest)
#include "launch_window_test.moc"
