// The window's channel on Windows, where a pipe name is one space for the whole machine and
// a save by another program gives the settings file a new number before the window knows:
// a start must still find the one window on its file, and only that window may answer on
// the file's names. The windows are SingleInstance objects of this process, served by its
// event loop; the starts are the real code of the command line and of a window's start, in
// a thread of their own.
#include <windows.h>

#include <QLockFile>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "startup/instance_channel.h"
#include "support/temp_dir.h"
#include "ui/path_name.h"
#include "ui/single_instance.h"

using namespace brisko;

namespace {

// A window that counts the starts it was asked to the front for.
struct CountingWindow {
    SingleInstance instance;
    int starts = 0;

    bool Claim(const std::string& ini) {
        instance.onAnotherStart = [this] { ++starts; };
        return instance.ClaimFile(ini) == SingleInstance::Claim::Claimed;
    }
};

// Runs `work` in a thread of its own while this one serves the windows; false when it had
// not ended after 30 s.
template <typename Work>
bool RunBesideTheWindows(Work work) {
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    const bool ended = QTest::qWaitFor([&] { return thread->isFinished(); }, 30000);
    if (!ended) {
        thread->wait();  // its own deadlines end it; a test that failed still ends
    }
    return ended;
}

// A connection to the pipe `name`, made as a start of another program makes it; none when
// no instance of it is free (or none listens).
HANDLE Connect(const std::string& name) {
    const std::string pipe = "\\\\.\\pipe\\" + name;
    return CreateFileA(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// What a connection answers to a check for the file with `keys`; it is closed.
std::optional<HandOverAnswer> Check(HANDLE connection, const std::vector<std::string>& keys) {
    const std::string bytes = EncodeRequest({HandOverRequest::Kind::Check, "", keys});
    DWORD n = 0;
    std::string answer;
    if (WriteFile(connection, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
        char buffer[256];
        while (ReadFile(connection, buffer, sizeof buffer, &n, nullptr) && n > 0)
            answer.append(buffer, n);
    }
    CloseHandle(connection);
    return DecodeAnswer(answer);
}

// Replaces `target` by `replacement`, as a program that saves by a rename does.
bool Replace(const std::string& replacement, const std::string& target) {
    return MoveFileExW(test::FsPath(replacement).c_str(), test::FsPath(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

class SingleInstanceWinTest : public QObject {
    Q_OBJECT
private slots:
    // A window keeps the names of a file that is gone, for when it comes back. When a
    // file renamed over another takes its number with it, the window on the file it
    // replaced must get that number's pipe to itself: while the window of the gone file
    // still listens there too, a start through a hard link reaches either, and one that
    // reaches the gone file's window hears "another file" and opens a second window.
    void aNumberHeldByTheWindowOfAGoneFileIsGivenUpToTheFilesWindow() {
        test::TempDir dir;
        const std::string ini = dir.File("EUDORA.INI"), other = dir.File("OTHER.INI");
        test::WriteBytes(ini, "[Settings]\r\nRealName=Ann\r\n");
        test::WriteBytes(other, "[Settings]\r\nRealName=Bo\r\n");
        CountingWindow onOther;
        auto onIni = std::make_unique<CountingWindow>();
        QVERIFY(onOther.Claim(other));
        QVERIFY(onIni->Claim(ini));

        const std::string taken = AddressesFor(other).names.back();
        QVERIFY(Replace(other, ini));
        const InstanceAddresses now = AddressesFor(ini);
        QCOMPARE(now.names.back(), taken);

        // Once the window on the file answers there, only it listens there: of many starts at
        // one moment, more than its free servers of the pipe, the rest wait for it (their
        // pipe is busy) instead of reaching a server of the gone file's window.
        const auto forThisFile = [](const std::optional<HandOverAnswer>& answer) {
            return answer && !answer->otherFile;
        };
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         std::optional<HandOverAnswer> answer;
                         HANDLE connection = Connect(taken);
                         return connection != INVALID_HANDLE_VALUE && RunBesideTheWindows([&] {
                                    answer = Check(connection, now.keys);
                                }) &&
                                forThisFile(answer);
                     },
                     20000),
                 "the window on the file does not listen under its new number");
        std::vector<HANDLE> starts;
        for (int i = 0; i < 12; ++i) starts.push_back(Connect(taken));
        std::vector<std::optional<HandOverAnswer>> answers(starts.size());
        QVERIFY(RunBesideTheWindows([&] {
            for (std::size_t i = 0; i < starts.size(); ++i)
                if (starts[i] != INVALID_HANDLE_VALUE)
                    answers[i] = Check(starts[i], now.keys);
        }));
        for (std::size_t i = 0; i < starts.size(); ++i)
            if (starts[i] != INVALID_HANDLE_VALUE)
                QVERIFY2(forThisFile(answers[i]),
                         qPrintable(QStringLiteral("start %1 of %2: %3")
                                        .arg(i + 1)
                                        .arg(starts.size())
                                        .arg(answers[i] ? "the gone file's window answered"
                                                        : "no answer")));

        // And a start through a hard link made since finds this window.
        const std::string link = dir.File("linked.ini");
        QVERIFY(CreateHardLinkW(test::FsPath(link).c_str(), test::FsPath(ini).c_str(), nullptr));
        std::optional<HandOverAnswer> answer;
        QVERIFY(RunBesideTheWindows([&] {
            answer = HandOver(link, {HandOverRequest::Kind::Front, ""});
        }));
        QVERIFY(answer);
        QCOMPARE(answer->status, 0);
        QCOMPARE(onIni->starts, 1);
        QCOMPARE(onOther.starts, 0);

        // Nothing of the gone file's window is left listening there, to answer a start once
        // the file's window has ended (or, where the system hands a connection to the
        // oldest free server of a name, before).
        onIni.reset();
        const HANDLE afterwards = Connect(taken);
        std::optional<HandOverAnswer> last;
        if (afterwards != INVALID_HANDLE_VALUE)
            QVERIFY(RunBesideTheWindows([&] { last = Check(afterwards, now.keys); }));
        QVERIFY2(afterwards == INVALID_HANDLE_VALUE,
                 last ? "the gone file's window still listens on the file's number"
                      : "something still listens on the file's number");
    }

    // Another program's save by a rename gives the file a new number, and the window
    // listens under it only once it has heard of the change (and had its turn). A start
    // in that moment, through a name that only the new file has, must find the window
    // all the same. The test holds the turn of the starts, so the window cannot re-bind
    // while it is asked.
    void aStartBeforeTheWindowReBindsAfterAReplaceFindsIt_data() {
        QTest::addColumn<bool>("commandLine");
        QTest::newRow("the command line's hand-over") << true;
        QTest::newRow("a window's start") << false;
    }

    void aStartBeforeTheWindowReBindsAfterAReplaceFindsIt() {
        QFETCH(bool, commandLine);
        test::TempDir dir;
        const std::string ini = dir.File("EUDORA.INI");
        test::WriteBytes(ini, "[Settings]\r\nRealName=Ann\r\n");
        CountingWindow onIni;
        QVERIFY(onIni.Claim(ini));

        QLockFile turn(PathName(AddressesFor(ini).claimLock));
        QVERIFY(turn.tryLock(0));
        // The new file comes with a second name: only its number and that name lead to it.
        const std::string replacement = dir.File("EUDORA.new"), link = dir.File("linked.ini");
        test::WriteBytes(replacement, "[Settings]\r\nRealName=Bo\r\n");
        QVERIFY(CreateHardLinkW(test::FsPath(link).c_str(), test::FsPath(replacement).c_str(),
                                nullptr));
        QVERIFY(Replace(replacement, ini));

        std::optional<HandOverAnswer> answer;
        std::atomic<bool> anotherRuns = false;
        QVERIFY(RunBesideTheWindows([&] {
            if (commandLine) {
                answer = HandOver(link, {HandOverRequest::Kind::Use, "Work"});
            } else {
                SingleInstance second;
                anotherRuns = second.ClaimFile(link) == SingleInstance::Claim::AnotherRuns;
            }
        }));
        if (commandLine) {
            QVERIFY2(answer, "the command line found no window, and would write the file itself");
            QCOMPARE(answer->status, 1);  // this window takes no profile
        } else {
            QVERIFY2(anotherRuns, "a second window would run on the file");
            QCOMPARE(onIni.starts, 1);
        }
    }

    // A window's start whose window on the file takes its request and does not answer
    // (stopped, say) says so, and runs no second window.
    void aStartWhoseWindowDoesNotAnswerSaysSo() {
        test::TempDir dir;
        const std::string ini = dir.File("EUDORA.INI");
        test::WriteBytes(ini, "[Settings]\r\nRealName=Ann\r\n");
        const std::string pipeName = "\\\\.\\pipe\\" + AddressesFor(ini).names[0];
        HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096,
                                       4096, 0, nullptr);
        QVERIFY(pipe != INVALID_HANDLE_VALUE);
        std::thread silent([pipe] {
            if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
                return;
            char buffer[256];
            DWORD n = 0;
            ReadFile(pipe, buffer, sizeof buffer, &n, nullptr);
        });
        // A window still waiting for a start when a check fails is let go, so the test ends.
        struct Join {
            std::thread& thread;
            const std::string& name;
            HANDLE pipe;
            ~Join() {
                HANDLE start = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
                if (start != INVALID_HANDLE_VALUE) {
                    DWORD n = 0;
                    WriteFile(start, "\n", 1, &n, nullptr);
                }
                thread.join();
                if (start != INVALID_HANDLE_VALUE)
                    CloseHandle(start);
                CloseHandle(pipe);
            }
        } join{silent, pipeName, pipe};
        SingleInstance second;
        QCOMPARE(second.ClaimFile(ini), SingleInstance::Claim::NoAnswer);
        QCOMPARE(second.problem().Bytes(), "The Brisko window open on " + ini + " does not answer");
    }

    // Starts that connect and send nothing take no room from one that asks, and are ended.
    void idleConnectionsNeverBlockARequestAndAreEnded() {
        test::TempDir dir;
        const std::string ini = dir.File("EUDORA.INI");
        test::WriteBytes(ini, "[Settings]\r\nRealName=Ann\r\n");
        CountingWindow onIni;
        QVERIFY(onIni.Claim(ini));
        const std::string name = AddressesFor(ini).names[0];
        std::vector<HANDLE> idle;
        struct CloseAll {
            std::vector<HANDLE>& handles;
            ~CloseAll() {
                for (HANDLE handle : handles) CloseHandle(handle);
            }
        } closeAll{idle};
        for (int i = 0; i < 20; ++i) {
            HANDLE connection = INVALID_HANDLE_VALUE;
            QVERIFY(QTest::qWaitFor(
                [&] { return (connection = Connect(name)) != INVALID_HANDLE_VALUE; }, 10000));
            idle.push_back(connection);
        }
        std::optional<HandOverAnswer> answer;
        QVERIFY(RunBesideTheWindows([&] {
            answer = HandOver(ini, {HandOverRequest::Kind::Front, ""});
        }));
        QVERIFY(answer);
        QCOMPARE(answer->status, 0);
        QCOMPARE(onIni.starts, 1);
        const auto ended = [](HANDLE connection) {
            DWORD waiting = 0;
            return !PeekNamedPipe(connection, nullptr, 0, nullptr, &waiting, nullptr);
        };
        QVERIFY2(
            QTest::qWaitFor([&] { return std::all_of(idle.begin(), idle.end(), ended); }, 10000),
            "an idle connection is kept open");
    }
};

QTEST_MAIN(SingleInstanceWinTest)
#include "single_instance_win_test.moc"
