// The mail client as the Windows program it is, started from the window through the real
// Wine: the settings file or the mail folder as Windows paths it opens, the identity it
// reads there, its exit status, and the window's return when Wine ends.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <set>

#include "launcher/launch_state.h"
#include "support/client_record.h"
#include "sync/session.h"
#include "ui/appearance.h"
#include "ui/picture_button.h"
#include "ui/profile_list_box.h"
#include "ui/windows1252.h"
#include "window_fixture.h"

using namespace brisko;

namespace {

const std::string kIni =
    "[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\n\r\n"
    "[Brisko]\r\nWork={Ann},{ann},{ann@x},{}\r\nHome={Bo},{bo},{bo@y},{pw}\r\n";

// A path as the Windows program sees it in the tests' prefix, where Z: is "/"; as Wine
// takes it from us (the system's UTF-8), or in the program's own code page, as
// GetCommandLineA and the program's own files give it.
std::string ZPath(const std::string& path) {
    std::string windows = "Z:" + path;
    for (char& c : windows) c = c == '/' ? '\\' : c;
    return windows;
}

std::string WindowsPath(const std::string& path) {
    return ToWindows1252(QString::fromStdString(ZPath(path))).value_or("?");
}

// The pipes and sockets a process has open.
std::set<std::string> Channels(const std::string& pid) {
    std::set<std::string> channels;
    const std::string folder = "/proc/" + pid + "/fd";
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            char target[256] = {};
            if (::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1) > 0 &&
                (std::string(target).rfind("pipe:", 0) == 0 ||
                 std::string(target).rfind("socket:", 0) == 0))
                channels.insert(target);
        }
        ::closedir(dir);
    }
    return channels;
}

std::vector<std::string> WineServers() {
    std::vector<std::string> pids;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            const std::string pid = entry->d_name;
            if (pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string comm = test::ReadBytes("/proc/" + pid + "/comm");
            if (comm.rfind("wineserver", 0) == 0)
                pids.push_back(pid);
        }
        ::closedir(proc);
    }
    return pids;
}

}  // namespace

class WineLaunchWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::MailFolder> folder;
    std::unique_ptr<TBriskoForm> window;
    std::string record;

    void Open() {
        folder = std::make_unique<test::MailFolder>(kIni, "mail box \xC3\xBC", kWindowsClient);
        record = folder->File("record");
        qputenv("STAND_IN_CLIENT_RECORD", QByteArray::fromStdString(ZPath(record)));
        window = folder->MakeWindow();
        test::ShowAndActivate(*window);
    }

    std::map<std::string, std::string> Record() {
        auto fields = test::ReadClientRecord(record);
        ::unlink(record.c_str());
        return fields;
    }

#ifdef WINDOWS_STAND_IN_CLIENT
    const std::string kWindowsClient = WINDOWS_STAND_IN_CLIENT;
#else
    const std::string kWindowsClient;
#endif

private slots:
    void initTestCase() {
        if (kWindowsClient.empty())
            QSKIP("no Windows stand-in client: the mingw-w64 cross compiler is not installed");
        if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty())
            QSKIP("Wine is not installed");
        SetUpAppearance(*qApp);
        qputenv("STAND_IN_CLIENT_EXIT_CODE", "7");
    }
    void cleanup() {
        window.reset();
        folder.reset();
    }

    void aDoubleClickAndTheRunButtonGiveItTheSettingsFile() {
        Open();
        QTest::mouseDClick(window->ProfileList->viewport(), Qt::LeftButton, {},
                           test::RowCenter(window->ProfileList, 1));  // returns when Wine has ended
        auto r = Record();
        QCOMPARE(r["argv1"], WindowsPath(folder->IniPath()));
        QCOMPARE(r["cwd"], WindowsPath(folder->Path()));
        QCOMPARE(r["commandline"].substr(0, WindowsPath(folder->ExePath()).size() + 2),
                 "\"" + WindowsPath(folder->ExePath()) + "\"");
        QCOMPARE(r["RealName"], std::string("Bo"));  // the profile just applied
        QCOMPARE(r["SavePasswordText"], std::string("pw"));
        QCOMPARE(window->launchState().ClientExitCode, 7u);
        QVERIFY(!window->isMinimized());
        QVERIFY(window->Exec->isEnabled());

        QTest::mouseClick(window->Exec, Qt::LeftButton);
        r = Record();
        QCOMPARE(r["argv1"], WindowsPath(folder->IniPath()));
        QCOMPARE(r["RealName"], std::string("Bo"));
    }

    void aDropOnTheRunButtonGivesItTheMailFolder() {
        Open();
        ProfileListBox* list = window->ProfileList;
        const QPoint start = test::RowCenter(list, 1);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(list->viewport(), start + QPoint(6, 0));
        const QPoint end = window->Exec->mapTo(window.get(), window->Exec->rect().center());
        QTest::mouseMove(window.get(), end);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, end);
        auto r = Record();
        QCOMPARE(r["argv1"], WindowsPath(folder->Path()) + "\\");
        QCOMPARE(r["RealName"], std::string("Bo"));  // read through the folder's EUDORA.INI
    }

    // The client started through Wine by someone else (found among Wine's processes by its
    // Windows path in the prefix): a profile chosen meanwhile waits for its end.
    void aClientRunningUnderWineElsewhereKeepsItsIdentityUntilItEnds() {
        Open();
        const std::string before = folder->IniBytes();
        const std::string stop = folder->File("stop");
        qputenv("STAND_IN_CLIENT_STOP_FILE", QByteArray::fromStdString(ZPath(stop)));
        QProcess wine;
        wine.start(QStringLiteral("wine"), {QString::fromStdString(folder->ExePath()),
                                            QString::fromStdString(ZPath(folder->IniPath()))});
        const auto end = qScopeGuard([&] {
            test::WriteBytes(stop, "");
            wine.waitForFinished(30000);
            qunsetenv("STAND_IN_CLIENT_STOP_FILE");
        });
        QTRY_VERIFY_WITH_TIMEOUT(test::Exists(record), 30000);

        QTest::mouseClick(window->ProfileList->viewport(), Qt::LeftButton, {},
                          test::RowCenter(window->ProfileList, 1));
        QCOMPARE(folder->IniBytes(), before);
        const auto* line = window->findChild<QLabel*>(QStringLiteral("PendingProfileLine"));
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("Brisko applies \"Home\" when Eudora ends"));

        test::WriteBytes(stop, "");
        QVERIFY(wine.waitForFinished(30000));
        QTRY_VERIFY(folder->IniBytes().find("[Settings]\r\nRealName=Bo\r\n") != std::string::npos);
        QVERIFY(!line->isVisible());
    }

    // A client inside a prefix runs in that prefix, with its drives, whatever WINEPREFIX
    // names: Wine makes no other prefix, and the settings file is a C: path.
    void aClientInsideAPrefixRunsInThatPrefix() {
        const QByteArray own = qgetenv("WINEPREFIX");  // the tests' prefix, made by Wine
        QVERIFY(!own.isEmpty());
        std::string templ = own.toStdString() + "/drive_c/brisko-prefix-XXXXXX";
        QVERIFY(::mkdtemp(templ.data()));
        const std::string folder = templ;
        const std::string name = folder.substr(folder.rfind('/') + 1);
        struct Cleanup {
            std::string folder;
            ~Cleanup() { (void)std::system(("rm -rf '" + folder + "'").c_str()); }
        } cleanup{folder};
        QVERIFY(::symlink(kWindowsClient.c_str(), (folder + "/EUDORA.EXE").c_str()) == 0);
        test::WriteBytes(folder + "/EUDORA.INI", kIni);
        test::TempDir elsewhere;
        record = elsewhere.File("record");
        qputenv("STAND_IN_CLIENT_RECORD", QByteArray::fromStdString(ZPath(record)));
        const std::string other = elsewhere.File("other prefix");
        qputenv("WINEPREFIX", QByteArray::fromStdString(other));
        struct Restore {
            QByteArray prefix;
            ~Restore() { qputenv("WINEPREFIX", prefix); }
        } restore{own};

        window = std::make_unique<TBriskoForm>(StartInput{
            elsewhere.File("brisko"), {folder + "/EUDORA.EXE", folder + "/EUDORA.INI", folder}});
        QVERIFY(window->StartedWell());
        test::ShowAndActivate(*window);
        QTest::mouseClick(window->Exec, Qt::LeftButton);  // returns when Wine has ended
        auto r = Record();
        QCOMPARE(r["argv1"], "C:\\" + name + "\\EUDORA.INI");
        QCOMPARE(r["cwd"], "C:\\" + name);
        QCOMPARE(r["RealName"], std::string("Ann"));
        QVERIFY2(!test::Exists(other), "Wine made the prefix that WINEPREFIX named");
    }

    // A real prefix with the client as its installers lay it out, Brisko started as the
    // menu starts it (no paths): today's (the program in Program Files (x86), the settings
    // in the user's AppData, or where EUDORA names, a folder with a blank), and the old
    // single folder. The client runs with its settings file as its argument.
    void startedAsTheMenuStartsItOnEitherLayout() {
        const std::string prefix = qgetenv("WINEPREFIX").toStdString();
        QVERIFY(!prefix.empty());
        const char* user = ::getenv("USER");
        const std::string users = prefix + "/drive_c/users/" + (user && *user ? user : "root");
        QVERIFY2(test::Exists(users), users.c_str());
        struct Layout {
            std::string exe, ini, eudora, argv1, made;
        };
        const std::string today = users + "/AppData/Roaming/Qualcomm/Eudora";
        const std::string userName = users.substr(users.rfind('/') + 1);
        const Layout layouts[] = {
            {"Program Files (x86)/Qualcomm/Eudora/Eudora.exe", today + "/Eudora.ini", "",
             "C:\\users\\" + userName + "\\AppData\\Roaming\\Qualcomm\\Eudora\\Eudora.ini",
             users + "/AppData/Roaming/Qualcomm"},
            {"Program Files (x86)/Qualcomm/Eudora/Eudora.exe",
             prefix + "/drive_c/Mail Data/ann/EUDORA.INI", "C:\\Mail Data\\ann",
             "C:\\Mail Data\\ann\\EUDORA.INI", prefix + "/drive_c/Mail Data"},
            {"Eudora/EUDORA.EXE", prefix + "/drive_c/Eudora/EUDORA.INI", "",
             "C:\\Eudora\\EUDORA.INI", ""},
        };
        for (const Layout& layout : layouts) {
            const std::string exe = prefix + "/drive_c/" + layout.exe;
            const std::string top =
                prefix + "/drive_c/" +
                (layout.exe[0] == 'E' ? std::string("Eudora")
                                      : std::string("Program Files (x86)/Qualcomm"));
            struct Cleanup {
                std::vector<std::string> folders;
                ~Cleanup() {
                    for (const std::string& f : folders)
                        if (!f.empty())
                            (void)std::system(("rm -rf '" + f + "'").c_str());
                }
            } cleanup{{top, layout.made}};
            QVERIFY(std::system(("mkdir -p '" + exe.substr(0, exe.rfind('/')) + "' '" +
                                 layout.ini.substr(0, layout.ini.rfind('/')) + "'")
                                    .c_str()) == 0);
            // A copy: the search follows no link.
            test::WriteBytes(exe, test::ReadBytes(kWindowsClient));
            test::WriteBytes(layout.ini, kIni);
            test::TempDir home;
            record = home.File("record");
            qputenv("STAND_IN_CLIENT_RECORD", QByteArray::fromStdString(ZPath(record)));
            qputenv("HOME", QByteArray::fromStdString(home.path()));
            qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.File("config")));
            qputenv("EUDORA", QByteArray::fromStdString(layout.eudora));

            window = std::make_unique<TBriskoForm>(StartInput{home.File("brisko"), {}});
            QVERIFY2(window->StartedWell(), layout.exe.c_str());
            QCOMPARE(window->session().paths.clientExePath, exe);
            QCOMPARE(QString::fromStdString(window->session().paths.clientIniPath),
                     QString::fromStdString(layout.ini));
            test::ShowAndActivate(*window);
            QTest::mouseClick(window->Exec, Qt::LeftButton);  // returns when Wine has ended
            auto r = Record();
            QCOMPARE(r["argc"], std::string("2"));
            QCOMPARE(r["argv1"], layout.argv1);
            QCOMPARE(r["cwd"], layout.argv1.substr(0, layout.argv1.rfind('\\')));
            QCOMPARE(r["RealName"], std::string("Ann"));
            window.reset();
        }
        qunsetenv("EUDORA");
    }

    // Wine starts its server in the background, where it stays a few seconds after the
    // client: it must not keep our output open (a pipe into Brisko would not end).
    void wineServerHoldsNothingOfOurs() {
        Open();
        QTest::mouseClick(window->Exec, Qt::LeftButton);
        QVERIFY(test::Exists(record));
        // Our output alone: other channels of ours, such as a standard input that the whole
        // test run shares, may be held by a server that another test's Wine started.
        std::set<std::string> ours;
        for (const char* fd : {"1", "2"}) {
            char target[256] = {};
            if (::readlink((std::string("/proc/self/fd/") + fd).c_str(), target,
                           sizeof target - 1) > 0 &&
                (std::string(target).rfind("pipe:", 0) == 0 ||
                 std::string(target).rfind("socket:", 0) == 0))
                ours.insert(target);
        }
        const std::vector<std::string> servers = WineServers();
        QVERIFY(!servers.empty());  // it lingers a few seconds after the last program
        for (const std::string& server : servers)
            for (const std::string& channel : Channels(server))
                QVERIFY2(!ours.count(channel), channel.c_str());
    }
};

QTEST_MAIN(WineLaunchWindowTest)
#include "wine_launch_window_test.moc"
