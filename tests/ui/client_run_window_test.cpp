// While the mail client runs, the window leaves its identity alone: the client keeps its
// settings in memory and writes them back when it ends. A profile chosen meanwhile is shown,
// the line over the list says that it waits, and it is written once the client has ended:
// a client the window started (the real stand-in client, waited for) and one started
// elsewhere (found among the system's processes).
#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "box_answerer.h"
#include "stand_in_client.h"
#include "startup/instance_channel.h"
#include "support/child_process.h"
#include "sync/session.h"
#include "ui/appearance.h"
#include "ui/name_box.h"
#include "ui/pending_profile_line.h"
#include "ui/picture_button.h"
#include "ui/profile_list_box.h"
#include "window_fixture.h"

using namespace brisko;
using test::Identity;

namespace {

const std::string& kSettings = test::kAnnSettings;
const std::string& kProfiles = test::kThreeProfiles;

// What the line over the list says; nothing while it is hidden.
QString LineSays(const TBriskoForm& window) {
    const auto* line = window.findChild<PendingProfileLine*>();
    return line && line->isVisible() ? line->text() : QString();
}

QString Waits(const char* name) {
    return QStringLiteral("Brisko applies \"%1\" when Eudora ends").arg(QLatin1String(name));
}

// The stand-in client started as another program would start it, not by Brisko: nothing
// for the window to wait on. Stopped, and waited for, when it goes.
class ClientElsewhere {
public:
    ClientElsewhere(const test::MailFolder& folder, const std::string& tag) : client_(folder, tag) {
        process_.start(QString::fromStdString(folder.ExePath()),
                       {QString::fromStdString(test::ForTheClient(folder.IniPath()))});
    }
    ~ClientElsewhere() { End(); }
    bool WaitStarted() const { return client_.WaitStarted(); }
    bool End() {
        client_.Stop();
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(10000);
    }

private:
    test::StandInClient client_;
    QProcess process_;
};

}  // namespace

class ClientRunWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::MailFolder> folder;
    std::unique_ptr<TBriskoForm> window;
    ProfileListBox* list = nullptr;

    // A window on three profiles, shown; the capture has selected Work, the client's identity.
    void Open() {
        folder = std::make_unique<test::MailFolder>(kSettings + kProfiles);
        window = folder->MakeWindow();
        test::ShowAndActivate(*window);
        list = window->ProfileList;
    }

    void Click(int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, test::RowCenter(list, row));
    }

private slots:
    void initTestCase() {
        SetUpAppearance(*qApp);
        qputenv("STAND_IN_CLIENT_HEADLESS", "1");
    }
    void cleanup() {
        window.reset();
        folder.reset();
    }

    void aChoiceDuringTheRunWaitsForTheClientsEnd() {
        Open();
        test::BoxAnswerer boxes;
        const std::string before = folder->IniBytes();
        test::StandInClient client(*folder, "run");
        bool checked = false;
        QTimer::singleShot(0, window.get(), [&] {
            const auto stop = qScopeGuard([&] { client.Stop(); });  // whatever fails here
            QVERIFY(client.WaitStarted());
            // The user brings the window back while the client runs.
            window->showNormal();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QCOMPARE(LineSays(*window), QString());

            Click(1);
            QCOMPARE(folder->IniBytes(), before);
            QCOMPARE(window->Edit1->text(), QStringLiteral("Home"));
            QCOMPARE(window->Edit2->text(), QStringLiteral("Bo"));
            QCOMPARE(LineSays(*window), Waits("Home"));
            // The list and the buttons stay where they are.
            QCOMPARE(list->geometry(), QRect(16, 16, 233, 121));
            QVERIFY(
                !window->findChild<PendingProfileLine*>()->geometry().intersects(list->geometry()));

            // A later choice takes the place of the one before.
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(folder->IniBytes(), before);
            QCOMPARE(LineSays(*window), Waits("Club"));

            // A double-click starts no second client, which would not have the identity.
            test::StandInClient second(*folder, "second");
            QObject secondsWatch;  // goes before the client it watches
            second.StopOnceStarted(&secondsWatch);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, test::RowCenter(list, 1));
            QVERIFY(!second.Started());  // a launch would have returned only after its end
            QCOMPARE(folder->IniBytes(), before);
            QCOMPARE(LineSays(*window), Waits("Home"));

            // The command line handed over to the window is told why, as it is without one.
            const HandOverAnswer answer =
                window->ApplyHandedOver({HandOverRequest::Kind::Use, "Club"});
            QCOMPARE(answer.status, 1);
            QVERIFY(QString::fromStdString(answer.message.Bytes())
                        .contains(" is running: its identity is not changed while it runs"));
            QCOMPARE(folder->IniBytes(), before);
            QCOMPARE(LineSays(*window), Waits("Home"));
            QCOMPARE(window->Edit1->text(), QStringLiteral("Home"));

            // Renames go on being stored, in the profile section alone; the profile that
            // waits is the same under its new name.
            QTest::mouseClick(window->Edit1, Qt::LeftButton);
            window->Edit1->selectAll();
            QTest::keyClicks(window->Edit1, "Family");
            QTest::keyClick(window->Edit1, Qt::Key_Return);
            QTRY_COMPARE(boxes.boxes.size(), 1);  // the run button takes no focus meanwhile
            QVERIFY(folder->IniBytes().find("\r\nFamily={Bo}") != std::string::npos);
            QCOMPARE(Identity(*folder), QStringLiteral("Ann/ann/ann@x/pw-a"));
            QCOMPARE(LineSays(*window), Waits("Family"));
            checked = true;
        });
        QTest::mouseClick(window->Exec, Qt::LeftButton);  // returns when the client has ended
        QVERIFY(checked);
        QCOMPARE(client.Record()["RealName"], std::string("Ann"));
        QTRY_COMPARE(Identity(*folder), QStringLiteral("Bo/bo/bo@y/pw-b"));
        QCOMPARE(LineSays(*window), QString());
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(window->Edit1->text(), QStringLiteral("Family"));
        QCOMPARE(boxes.boxes.size(), 1);  // the write at the end went well
        // Nothing waits now: a choice is written at once again.
        Click(2);
        QCOMPARE(Identity(*folder), QStringLiteral("Cy/cy/cy@z/"));
        QCOMPARE(LineSays(*window), QString());
    }

    void aClientStartedElsewhereIsWaitedForTheSameWay() {
        Open();
        const std::string before = folder->IniBytes();
        ClientElsewhere client(*folder, "elsewhere");
        QVERIFY(client.WaitStarted());

        Click(1);
        QCOMPARE(folder->IniBytes(), before);
        QCOMPARE(LineSays(*window), Waits("Home"));
        Click(2);
        QCOMPARE(folder->IniBytes(), before);
        QCOMPARE(LineSays(*window), Waits("Club"));
        QCOMPARE(window->Edit1->text(), QStringLiteral("Club"));
        // The client writes its settings back as it had them: the window follows the file
        // and still shows the profile that waits.
        test::ChangeBehindTheWindow(*window, folder->IniPath(), before + "; the client's\r\n");
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(window->Edit2->text(), QStringLiteral("Cy"));
        QCOMPARE(LineSays(*window), Waits("Club"));

        QVERIFY(client.End());
        QTRY_COMPARE(Identity(*folder), QStringLiteral("Cy/cy/cy@z/"));
        QCOMPARE(LineSays(*window), QString());
        QVERIFY(folder->IniBytes().find("; the client's\r\n") != std::string::npos);
        QCOMPARE(list->currentRow(), 2);
    }

    // The first activation finds the client running with another stored password text:
    // the profile's goes in when the client ends.
    void theFirstCaptureWhileTheClientRunsWaitsToo() {
        const std::string typed =
            "[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@"
            "x\r\nSavePasswordText=typed\r\n\r\n" +
            kProfiles;
        folder = std::make_unique<test::MailFolder>(typed);
        ClientElsewhere client(*folder, "first");
        QVERIFY(client.WaitStarted());
        window = folder->MakeWindow();
        test::ShowAndActivate(*window);
        QCOMPARE(folder->IniBytes(), typed);
        QCOMPARE(window->ProfileList->currentRow(), 0);
        QCOMPARE(LineSays(*window), Waits("Work"));
        QVERIFY(client.End());
        QTRY_COMPARE(Identity(*folder), QStringLiteral("Ann/ann/ann@x/pw-a"));
        QCOMPARE(LineSays(*window), QString());
    }

    // Deleting the profile in use puts the next one in its place: while the client runs,
    // that one waits for its end; the profile section is saved at once. The same for a
    // --delete that the command line hands over.
    void theProfilePutInThePlaceOfOneDeletedWaitsToo_data() {
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("Delete key") << false;
        QTest::newRow("--delete") << true;
    }
    void theProfilePutInThePlaceOfOneDeletedWaitsToo() {
        QFETCH(bool, handedOver);
        Open();
        ClientElsewhere client(*folder, "delete");
        QVERIFY(client.WaitStarted());
        test::BoxAnswerer boxes(test::BoxAnswerer::Answer::Ok);
        if (handedOver) {
            const HandOverAnswer answer =
                window->ApplyHandedOver({HandOverRequest::Kind::Delete, "work"});
            QCOMPARE(answer.status, 0);
            QCOMPARE(QString::fromStdString(answer.message.Bytes()),
                     QStringLiteral("profile \"Home\" becomes the client's identity when it ends, "
                                    "in the place of \"Work\""));
        } else {
            QTest::keyClick(list, Qt::Key_Delete);
            QCOMPARE(boxes.boxes.size(), 1);
        }
        QCOMPARE(folder->IniBytes(), kSettings +
                                         "[Brisko]\r\nHome={Bo},{bo},{bo@y},{pw-b}\r\nClub={Cy},"
                                         "{cy},{cy@z},{}\r\n");
        QCOMPARE(LineSays(*window), Waits("Home"));
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(window->Edit2->text(), QStringLiteral("Bo"));
        QVERIFY(client.End());
        QTRY_COMPARE(Identity(*folder), QStringLiteral("Bo/bo/bo@y/pw-b"));
        QCOMPARE(LineSays(*window), QString());
    }

    // A name too long for the line loses its middle; the tooltip has the whole line.
    void aLongNameFitsTheLine() {
        const std::string name(60, 'n');
        folder = std::make_unique<test::MailFolder>(
            kSettings + "[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw-a}\r\n" + name +
            "={Bo},{},{},{}\r\n");
        window = folder->MakeWindow();
        test::ShowAndActivate(*window);
        list = window->ProfileList;
        ClientElsewhere client(*folder, "long");
        QVERIFY(client.WaitStarted());
        Click(1);
        const auto* line = window->findChild<PendingProfileLine*>();
        QVERIFY(line->isVisible());
        QVERIFY(line->text().startsWith(QStringLiteral("Brisko applies \"nnn")));
        QVERIFY(line->text().endsWith(QStringLiteral("nnn\" when Eudora ends")));
        QVERIFY(line->text().contains(QChar(0x2026)));
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
        QCOMPARE(line->toolTip(), Waits(name.c_str()));
    }
};

QTEST_MAIN(ClientRunWindowTest)
#include "client_run_window_test.moc"
