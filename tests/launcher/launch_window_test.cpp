// Starting the stand-in mail client from the window and waiting for it, with the real
// child process: what it receives, the buttons during the wait, nested launches, closing
// during the wait, and no zombie left behind.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <climits>
#include <cstdlib>

#include "box_answerer.h"
#include "stand_in_client.h"
#include "support/client_record.h"
#include "ui/appearance.h"
#include "launcher/launch_state.h"
#include "sync/session.h"
#include "ui/picture_button.h"
#include "window_fixture.h"

using namespace brisko;

namespace {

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

    void aClientThatCannotStartGivesNoMessageAndTheWindowComesBack() {
        test::MailFolder folder("[Settings]\r\n");
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        ::unlink(folder.ExePath().c_str());
        test::BoxAnswerer boxes;
        QTest::mouseClick(window->Exec, Qt::LeftButton);  // returns when the wait has ended
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(window->Exec->isEnabled());
        QVERIFY(window->GetCurrent->isEnabled());
        QVERIFY(!window->isMinimized());
        QCOMPARE(window->launchState().ClientExitCode, 0u);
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
