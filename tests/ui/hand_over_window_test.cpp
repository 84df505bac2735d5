// A --use or --run given while a window is open on the settings file: the real command
// line, in a process of its own, hands it to the real window of this process, which applies
// it as its list does and answers with the status the command line ends with.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "stand_in_client.h"
#include "startup/instance_channel.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "ui/appearance.h"
#include "ui/name_box.h"
#include "ui/profile_list_box.h"
#include "ui/single_instance.h"
#include "window_fixture.h"

#ifdef _WIN32

// The command line runs as a child process of the test, through the tests' child-process
// helper, which exists only for POSIX systems so far. The command line's side of the
// channel on Windows is tested under Wine in instance_channel_win_test.
class HandOverWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QSKIP(
            "No Windows version of test::RunningProgram yet, to run brisko.exe beside the "
            "window; instance_channel_win_test covers the command line's side");
    }
};

#else

using namespace brisko;

namespace {

// The window takes its file's channel and applies what is handed over on it, as it does
// when the program starts it.
bool ServeHandOvers(SingleInstance& instance, const std::string& ini, TBriskoForm& window) {
    if (instance.ClaimFile(ini) != SingleInstance::Claim::Claimed)
        return false;
    instance.onHandOver = [&window](const HandOverRequest& r) { return window.ApplyHandedOver(r); };
    return true;
}

// A runtime folder of the test's own, for the window here and the starts it runs, named
// in the environment while it lasts.
struct OwnRuntimeFolder {
    std::string path;
    QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    explicit OwnRuntimeFolder(std::string folder) : path(std::move(folder)) {
        ::mkdir(path.c_str(), 0700);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(path));
    }
    ~OwnRuntimeFolder() { qputenv("XDG_RUNTIME_DIR", before); }
};

}  // namespace

namespace {

const std::string kFile =
    "[Settings]\r\nRealName=Ann\r\nPOPAccount=ann@pop\r\nReturnAddress=ann@example.org\r\n"
    "SavePasswordText=a\r\nOther=1\r\n[Brisko]\r\nWork={Ann},{ann@pop},{ann@example.org},{a}\r\n"
    "Home={Bo},{bo@pop},{bo@example.org},{b}\r\n";

// The command line, run to its end while this process's window serves it. It needs no
// display; without one, a failure is told on standard error alone, in no box of its own.
test::ProgramRun RunCommandLine(const std::vector<std::string>& args) {
    test::RunningProgram program(BRISKO_PROGRAM, args,
                                 {"-QT_QPA_PLATFORM", "-DISPLAY", "-WAYLAND_DISPLAY"});
    std::optional<int> status;
    test::ProgramRun run;
    run.finished = QTest::qWaitFor([&] { return (status = program.Wait(0)).has_value(); }, 30000);
    run.exitStatus = status.value_or(-1);
    run.errors = program.Errors();
    return run;
}

}  // namespace

class HandOverWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        SetUpAppearance(*qApp);
        qputenv("STAND_IN_CLIENT_HEADLESS", "1");
    }

    void theOpenWindowAppliesWhatTheCommandLineAsks_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");  // the window's selection afterwards
        QTest::addColumn<bool>("runs");
        QTest::newRow("--use") << "--use"
                               << "Home" << 0 << "Home" << false;
        QTest::newRow("--run: the client's status") << "--run"
                                                    << "Home" << 7 << "Home" << true;
        QTest::newRow("no such profile") << "--use"
                                         << "Nobody" << 2 << "Work" << false;
    }

    void theOpenWindowAppliesWhatTheCommandLineAsks() {
        QFETCH(QString, option);
        QFETCH(QString, profile);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(bool, runs);
        test::MailFolder folder(kFile);
        auto window = folder.MakeWindow();
        SingleInstance instance;
        QVERIFY(ServeHandOvers(instance, folder.IniPath(), *window));
        test::ShowAndActivate(*window);
        QCOMPARE(window->Edit1->text(), QStringLiteral("Work"));

        test::StandInClient client(folder);
        qputenv("STAND_IN_CLIENT_EXIT_CODE", "7");
        client.StopOnceStarted(window.get());
        const test::ProgramRun run = RunCommandLine(
            {option.toStdString(), profile.toStdString(), folder.ExePath(), folder.IniPath()});
        QVERIFY(run.finished);
        QCOMPARE(run.exitStatus, status);
        // The window shows at once what the file now holds, and it was the window that wrote
        // it: the command line's own write would have left the window showing Work.
        QCOMPARE(window->ProfileList->currentItem()->text(), shown);
        QCOMPARE(window->Edit1->text(), shown);
        const bool home = shown == "Home";
        QCOMPARE(folder.IniBytes().find(home ? "RealName=Bo\r\n" : "RealName=Ann\r\n") !=
                     std::string::npos,
                 true);
        QCOMPARE(client.Started(), runs);
        if (runs) {
            QCOMPARE(client.Record()["argv1"],
                     test::ForTheClient(folder.IniPath()));  // as a double-click does
            QCOMPARE(client.Record()["RealName"], std::string("Bo"));
        }
    }

    // --capture, --rename and --delete are carried out by the open window, by the rules
    // of its own boxes, and its list shows the result at once.
    void theOpenWindowManagesProfilesForTheCommandLine() {
        test::MailFolder folder(kFile);
        auto window = folder.MakeWindow();
        SingleInstance instance;
        QVERIFY(ServeHandOvers(instance, folder.IniPath(), *window));
        test::ShowAndActivate(*window);
        const auto entries = [&] { return test::ListEntries(window->ProfileList); };
        const struct {
            std::vector<std::string> args;
            int status;
            QStringList list;
            QString shown;
            std::string firstError;
        } steps[] = {
            {{"--rename", "Home", "Home Office"}, 0, {"Work", "Home Office"}, "Work", ""},
            {{"--rename", "Work", "home office"},
             2,
             {"Work", "Home Office"},
             "Work",
             "brisko: There is already a profile named \"Home Office\""},
            {{"--rename", "Work", "a{b"},
             2,
             {"Work", "Home Office"},
             "Work",
             "brisko: A profile name cannot hold \"{\""},
            // Work is the client's identity: the next one takes its place.
            {{"--delete", "Work"},
             0,
             {"Home Office"},
             "Home Office",
             "brisko: profile \"Home Office\" is now the client's identity, in the place of "
             "\"Work\""},
            {{"--delete", "Home Ofice"},
             2,
             {"Home Office"},
             "Home Office",
             "brisko: no profile named \"Home Ofice\" in " + folder.IniPath() +
                 " (did you mean \"Home Office\"?)"},
        };
        for (const auto& step : steps) {
            std::vector<std::string> args = step.args;
            args.insert(args.end(), {folder.ExePath(), folder.IniPath()});
            const test::ProgramRun run = RunCommandLine(args);
            QVERIFY(run.finished);
            QCOMPARE(run.exitStatus, step.status);
            QCOMPARE(QString::fromStdString(run.errors.substr(0, run.errors.find('\n'))),
                     QString::fromStdString(step.firstError));
            QCOMPARE(entries(), step.list);
            QCOMPARE(window->Edit1->text(), step.shown);
        }
        QVERIFY(folder.IniBytes().find("RealName=Bo\r\n") != std::string::npos);
        QVERIFY(folder.IniBytes().find("[Brisko]\r\nHome Office={Bo}") != std::string::npos);

        // The capture of a new identity, under the name given.
        test::ChangeBehindTheWindow(
            *window, folder.IniPath(),
            "[Settings]\r\nRealName=Cy\r\nPOPAccount=cy\r\nReturnAddress=cy@z\r\n[Brisko]\r\n"
            "Home Office={Bo},{bo@pop},{bo@example.org},{b}\r\n");
        const test::ProgramRun captured =
            RunCommandLine({"--capture", "Club", folder.ExePath(), folder.IniPath()});
        QCOMPARE(captured.exitStatus, 0);
        QCOMPARE(captured.errors,
                 std::string("brisko: the client's identity is stored as profile \"Club\"\n"));
        QCOMPARE(entries(), (QStringList{"Home Office", "Club"}));
        QCOMPARE(window->Edit1->text(), QStringLiteral("Club"));
    }

    // A save by a rename gives the file a new number; a start through a hard link made
    // after it asks under that number, and must find the window all the same.
    void aStartThroughALinkMadeAfterASaveFindsTheWindow() {
        test::MailFolder folder(kFile);
        const OwnRuntimeFolder own(folder.File("run"));
        const std::string& runtime = own.path;
        QVERIFY(test::Exists(runtime));

        auto window = folder.MakeWindow();
        SingleInstance instance;
        QVERIFY(ServeHandOvers(instance, folder.IniPath(), *window));
        int starts = 0;
        instance.onAnotherStart = [&] { ++starts; };
        test::ShowAndActivate(*window);
        const auto number = [&] {
            struct stat st {};
            ::stat(folder.IniPath().c_str(), &st);
            return st.st_ino;
        };
        const ino_t claimed = number();

        // A click on Home writes it into the file: one link, so by a rename.
        ProfileListBox* list = window->ProfileList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, test::RowCenter(list, 1));
        QCOMPARE(window->Edit1->text(), QStringLiteral("Home"));
        QVERIFY(number() != claimed);
        const std::string link = folder.File("linked.ini");
        QVERIFY(::link(folder.IniPath().c_str(), link.c_str()) == 0);
        const std::string newName = AddressesFor(link).names.back();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         struct stat st {};
                         return ::stat(newName.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
                     },
                     10000),
                 "the window does not listen under the file's new number");

        // A window's start through the link asks this one to the front and ends.
        const std::string before = folder.IniBytes();
        test::RunningProgram second(BRISKO_PROGRAM, {folder.ExePath(), link, folder.Path()});
        std::optional<int> status;
        QVERIFY(QTest::qWaitFor([&] { return (status = second.Wait(0)).has_value(); }, 30000));
        QCOMPARE(*status, 0);
        QCOMPARE(starts, 1);
        QCOMPARE(folder.IniBytes(), before);
        // The command line through the link is served here too.
        const test::ProgramRun run = RunCommandLine({"--use", "Work", folder.ExePath(), link});
        QVERIFY(run.finished);
        QCOMPARE(run.exitStatus, 0);
        QCOMPARE(window->Edit1->text(), QStringLiteral("Work"));
        // Nothing is left listening under the number the file had before.
        // (two sockets, the window's own, the lock)
        QCOMPARE(test::FolderEntries(runtime).size(), std::size_t{4});
    }

    // Another program's save by a rename gives the file a new number, and the window
    // listens under it only once it has heard of the change (and had its turn). A
    // command line in that moment, through a name that only the new file has, must be
    // handed to the window all the same, not write the file beside it. The test holds the
    // turn of the starts, so the window cannot re-bind while it is asked.
    void aCommandLineBeforeTheWindowReBindsAfterAReplaceIsHandedOver() {
        test::MailFolder folder(kFile);
        const OwnRuntimeFolder own(folder.File("run"));
        const std::string& runtime = own.path;
        QVERIFY(test::Exists(runtime));
        SingleInstance instance;
        QCOMPARE(instance.ClaimFile(folder.IniPath()), SingleInstance::Claim::Claimed);
        int handed = 0;
        instance.onHandOver = [&](const HandOverRequest& request) {
            ++handed;
            return HandOverAnswer{3, Message("handed over: ").Name(request.profile)};
        };

        struct Turn {
            int fd;
            ~Turn() { ::close(fd); }
        } turn{::open(AddressesFor(folder.IniPath()).claimLock.c_str(), O_RDWR | O_CLOEXEC)};
        QVERIFY(turn.fd >= 0 && ::flock(turn.fd, LOCK_EX) == 0);
        // The new file comes with a second name: only its number and that name lead to it.
        const std::string replacement = folder.File("EUDORA.new"), link = folder.File("linked.ini");
        test::WriteBytes(replacement, kFile);
        QVERIFY(::link(replacement.c_str(), link.c_str()) == 0);
        QVERIFY(::rename(replacement.c_str(), folder.IniPath().c_str()) == 0);

        const test::ProgramRun run = RunCommandLine({"--use", "Home", folder.ExePath(), link});
        QVERIFY(run.finished);
        QCOMPARE(handed, 1);
        QCOMPARE(run.exitStatus, 3);
        QVERIFY2(run.errors.find("handed over: Home") != std::string::npos, run.errors.c_str());
        QCOMPARE(folder.IniBytes(), kFile);
    }

    // A profile that left the file after the command line looked: nothing changes.
    void aProfileGoneMeanwhileLeavesTheWindowAsItWas() {
        test::MailFolder folder(kFile);
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        const std::string before = folder.IniBytes();
        const HandOverAnswer answer =
            window->ApplyHandedOver({HandOverRequest::Kind::Run, "Gone", {}});
        QCOMPARE(answer.status, 2);
        QCOMPARE(answer.message.Bytes(), "no profile named \"Gone\" in " + folder.IniPath());
        QCOMPARE(test::ListEntries(window->ProfileList), (QStringList{"Work", "Home"}));
        QCOMPARE(window->ProfileList->currentRow(), 0);
        QCOMPARE(folder.IniBytes(), before);
    }

    // An open question is about the list as it stands: the window applies nothing then,
    // and the command line says why.
    void aWindowWaitingForAnAnswerRefuses() {
        test::MailFolder folder(kFile);
        auto window = folder.MakeWindow();
        SingleInstance instance;
        QVERIFY(ServeHandOvers(instance, folder.IniPath(), *window));
        test::ShowAndActivate(*window);
        const std::string before = folder.IniBytes();

        QMessageBox question(QMessageBox::Warning, "Warning", "Delete profile \"Work\"",
                             QMessageBox::Ok | QMessageBox::Cancel, window.get());
        test::ProgramRun run;
        QTimer::singleShot(0, &question, [&] {
            run = RunCommandLine({"--use", "Home", folder.ExePath(), folder.IniPath()});
            question.reject();
        });
        question.exec();
        QVERIFY(run.finished);
        QCOMPARE(run.exitStatus, 1);
        QVERIFY2(run.errors.find("waiting for an answer") != std::string::npos, run.errors.c_str());
        QCOMPARE(folder.IniBytes(), before);
        QCOMPARE(window->Edit1->text(), QStringLiteral("Work"));
    }
};

#endif

QTEST_MAIN(HandOverWindowTest)
#include "hand_over_window_test.moc"
