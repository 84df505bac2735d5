// One Brisko at a time on a settings file, with the real program in two processes: a
// second start on the same file, by another path, hands over and ends; one left by a
// Brisko that died is taken over.
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "startup/instance_posix.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Waits, at most 30 s, for `condition`.
bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The socket a Brisko listens on in the runtime folder, by its file number; 0 for none.
ino_t SocketIn(const std::string& folder) {
    for (const std::string& name : test::FolderEntries(folder)) {
        struct stat st {};
        if (name.rfind("brisko-", 0) == 0 && ::stat((folder + "/" + name).c_str(), &st) == 0 &&
            S_ISSOCK(st.st_mode))
            return st.st_ino;
    }
    return 0;
}

TEST(SingleInstance, ASecondStartOnTheSameFileHandsOverAndEnds) {
    TempDir dir;
    const std::string ini = dir.File("EUDORA.INI");
    ASSERT_EQ(::symlink(STAND_IN_CLIENT, dir.File("EUDORA.EXE").c_str()), 0);
    WriteBytes(ini, "[Settings]\r\nRealName=Ann\r\n");
    ASSERT_EQ(::symlink("EUDORA.INI", dir.File("other name.ini").c_str()), 0);
    const std::string runtime = dir.File("run");
    ::mkdir(runtime.c_str(), 0700);
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                          "XDG_RUNTIME_DIR=" + runtime};

    test::RunningProgram first(BRISKO_PROGRAM, {dir.File("EUDORA.EXE"), ini, dir.path()}, env);
    // It has claimed the file and made its first capture.
    ASSERT_TRUE(WaitFor([&] {
        return SocketIn(runtime) != 0 && ReadBytes(ini).find("Profile 1=") != std::string::npos;
    })) << first.Errors();
    // A capture of a second Brisko would store this identity as a profile of its own.
    WriteBytes(ini, "[Settings]\r\nRealName=Bo\r\n" + ReadBytes(ini).substr(26));
    const std::string changed = ReadBytes(ini);

    test::RunningProgram second(
        BRISKO_PROGRAM, {dir.File("EUDORA.EXE"), dir.File("other name.ini"), dir.path()}, env);
    EXPECT_EQ(second.Wait(30000), 0);
    EXPECT_EQ(first.Wait(0), std::nullopt) << "the first Brisko ended";
    EXPECT_EQ(ReadBytes(ini), changed) << "the second Brisko worked on the file too";

    // The first dies without closing its socket; the next start takes the file over (its
    // capture stores the new identity), and a start after it hands over to it in turn.
    // (The socket's file number is no sign: a new file may get the number of the old.)
    ::kill(static_cast<pid_t>(first.pid()), SIGKILL);
    EXPECT_EQ(first.Wait(10000), 128 + SIGKILL);
    test::RunningProgram third(BRISKO_PROGRAM, {dir.File("EUDORA.EXE"), ini, dir.path()}, env);
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(ini).find("Profile 2=") != std::string::npos; }))
        << third.Errors();
    test::RunningProgram fourth(BRISKO_PROGRAM, {dir.File("EUDORA.EXE"), ini, dir.path()}, env);
    EXPECT_EQ(fourth.Wait(30000), 0);
    EXPECT_EQ(third.Wait(0), std::nullopt);
    // Of the windows' own sockets, the dead one's went with the start that took over.
    std::size_t windows = 0;
    for (const std::string& name : test::FolderEntries(runtime))
        windows += name.size() > 7 && name.substr(name.size() - 7) == ".window";
    EXPECT_EQ(windows, 1u);
}

// A window on EUDORA.INI in a folder of its own, with a private runtime folder.
struct OpenWindow {
    TempDir dir;
    std::string ini = dir.File("EUDORA.INI");
    std::string runtime = dir.File("run");
    std::vector<std::string> env;
    std::optional<test::RunningProgram> window;

    OpenWindow() {
        EXPECT_EQ(::symlink(STAND_IN_CLIENT, dir.File("EUDORA.EXE").c_str()), 0);
        WriteBytes(ini, "[Settings]\r\nRealName=Ann\r\n");
        ::mkdir(runtime.c_str(), 0700);
        env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime};
    }
    void Start() {
        window.emplace(BRISKO_PROGRAM,
                       std::vector<std::string>{dir.File("EUDORA.EXE"), ini, dir.path()}, env);
        // It has claimed the file and made its first capture.
        ASSERT_TRUE(WaitFor([&] {
            return SocketIn(runtime) != 0 && ReadBytes(ini).find("Profile 1=") != std::string::npos;
        })) << window->Errors();
        // The capture saved by a rename, which gave the file a new number: the window
        // listens under it once it has seen the change, and no longer under the old one.
        ASSERT_TRUE(WaitFor([&] { return ListensUnderTheFilesNamesAlone(); })) << window->Errors();
    }
    // The window's sockets are those of the file's names as they are now, and no others.
    bool ListensUnderTheFilesNamesAlone() const {
        std::vector<std::string> expected, listening;
        for (const std::string& key : AddressesFor(ini).keys)
            expected.push_back("brisko-" + key + ".socket");
        for (const std::string& name : test::FolderEntries(runtime))
            if (name.find(".socket") != std::string::npos)
                listening.push_back(name);
        std::sort(expected.begin(), expected.end());
        std::sort(listening.begin(), listening.end());
        return expected == listening;
    }
    // A start on the file by another of its names, run to its end.
    std::optional<int> StartAgainAs(const std::string& path) {
        test::RunningProgram second(BRISKO_PROGRAM, {dir.File("EUDORA.EXE"), path, dir.path()},
                                    env);
        return second.Wait(30000);
    }
};

TEST(SingleInstance, EveryNameOfTheFileFindsTheOpenWindow) {
    for (const bool hardLink : {false, true}) {
        SCOPED_TRACE(hardLink ? "hard link" : "symbolic link");
        OpenWindow open;
        // The hard link is made first: a file of several links is written in place, so
        // the window's capture keeps the file that both names hold.
        const std::string other = open.dir.File("other name.ini");
        ASSERT_EQ(hardLink ? ::link(open.ini.c_str(), other.c_str())
                           : ::symlink("EUDORA.INI", other.c_str()),
                  0);
        open.Start();
        EXPECT_EQ(open.StartAgainAs(other), 0);
        EXPECT_EQ(open.window->Wait(0), std::nullopt) << "the first Brisko ended";
    }
}

TEST(SingleInstance, AConnectionThatSendsTooMuchIsDropped) {
    OpenWindow open;
    open.Start();
    std::string socketPath;
    for (const std::string& name : test::FolderEntries(open.runtime))
        if (name.find(".socket") != std::string::npos)
            socketPath = open.runtime + "/" + name;
    const int fd = ConnectToWindow(socketPath);
    ASSERT_GE(fd, 0) << socketPath;
    const std::string chunk(1 << 20, 'x');
    std::size_t sent = 0;
    while (sent < 200u << 20) {
        const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The window read a request's worth, no more; what the system buffers is the rest.
    EXPECT_LT(sent, 16u << 20);
    EXPECT_EQ(open.StartAgainAs(open.ini), 0) << "the window no longer answers";
    EXPECT_EQ(open.window->Wait(0), std::nullopt);
}

// A socket named after a file number that a save has freed may be reached by a start on
// the file that took the number since: the window checks the file the start means against
// its own as it is now, and does nothing for another.
TEST(SingleInstance, AWindowOnAnotherFileSaysSoAndDoesNothing) {
    OpenWindow open;
    open.Start();
    WriteBytes(open.dir.File("other.ini"), "[Brisko]\r\nWork={W},{w},{w},{}\r\n");
    const std::string before = ReadBytes(open.ini);
    // The window's sockets as they are now: its own file's request makes it save by a
    // rename, and then listen under the file's new number.
    const auto sockets = [&] {
        std::vector<std::string> paths;
        for (const std::string& name : test::FolderEntries(open.runtime))
            if (name.find(".socket") != std::string::npos)
                paths.push_back(open.runtime + "/" + name);
        return paths;
    };
    ASSERT_EQ(sockets().size(), 2u);
    for (const bool same : {false, true}) {
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(WaitFor([&] { return open.ListensUnderTheFilesNamesAlone(); }));
            const std::vector<std::string> now = sockets();
            ASSERT_EQ(now.size(), 2u);
            const std::string& socket = now[i];
            const int fd = ConnectToWindow(socket);
            ASSERT_GE(fd, 0);
            HandOverRequest request{
                HandOverRequest::Kind::Use, "Profile 1",
                AddressesFor(same ? open.ini : open.dir.File("other.ini")).keys};
            const std::optional<HandOverAnswer> answer = Exchange(fd, request, 10000);
            ::close(fd);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->otherFile, !same) << socket;
            EXPECT_EQ(answer->status, 0) << answer->message.Bytes();
        }
        if (!same) {
            EXPECT_EQ(ReadBytes(open.ini), before);
        }
    }
    // Its own file's request it carried out: all four keys of the profile are written.
    EXPECT_NE(ReadBytes(open.ini).find("SavePasswordText="), std::string::npos);
    EXPECT_EQ(open.window->Wait(0), std::nullopt);
}

// A save by a rename may give the file a number that another file had when a window was
// opened on it: that window's socket is named after it, and answers that it is on another
// file. The window on this file takes the name over, and a start through a hard link made
// since finds it.
TEST(SingleInstance, ANumberNamedByAWindowOnAnotherFileIsTakenOver) {
    TempDir dir;
    ASSERT_EQ(::symlink(STAND_IN_CLIENT, dir.File("EUDORA.EXE").c_str()), 0);
    const std::string ini = dir.File("EUDORA.INI");
    const std::string other = dir.File("OTHER.INI");
    WriteBytes(ini, "[Settings]\r\nRealName=Ann\r\n");
    WriteBytes(other, "[Settings]\r\nRealName=Bo\r\n");
    const std::string runtime = dir.File("run");
    ::mkdir(runtime.c_str(), 0700);
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                          "XDG_RUNTIME_DIR=" + runtime};
    const auto sockets = [&] {
        std::size_t n = 0;
        for (const std::string& name : test::FolderEntries(runtime))
            n += name.find(".socket") != std::string::npos;
        return n;
    };
    test::RunningProgram onOther(BRISKO_PROGRAM, {dir.File("EUDORA.EXE"), other, dir.path()}, env);
    ASSERT_TRUE(WaitFor([&] {
        return sockets() == 2 && ReadBytes(other).find("Profile 1=") != std::string::npos;
    })) << onOther.Errors();
    test::RunningProgram onIni(BRISKO_PROGRAM, {dir.File("EUDORA.EXE"), ini, dir.path()}, env);
    ASSERT_TRUE(WaitFor([&] {
        return sockets() == 4 && ReadBytes(ini).find("Profile 1=") != std::string::npos;
    })) << onIni.Errors();

    // The other file replaces this one: this one now has the number that the other window's
    // socket is named after.
    const std::string key = AddressesFor(other).keys.back();
    const std::string taken = runtime + "/brisko-" + key + ".socket";
    struct stat before {};
    ASSERT_EQ(::lstat(taken.c_str(), &before), 0);
    ASSERT_EQ(::rename(other.c_str(), ini.c_str()), 0);
    ASSERT_EQ(AddressesFor(ini).keys.back(), key);
    EXPECT_TRUE(WaitFor([&] {
        struct stat now {};
        return ::lstat(taken.c_str(), &now) == 0 && now.st_ino != before.st_ino;
    })) << "the window on the file did not take its number's name over\n"
        << onIni.Errors();

    const std::string link = dir.File("linked.ini");
    ASSERT_EQ(::link(ini.c_str(), link.c_str()), 0);
    test::RunningProgram third(BRISKO_PROGRAM, {dir.File("EUDORA.EXE"), link, dir.path()}, env);
    EXPECT_EQ(third.Wait(30000), 0) << third.Errors();
    EXPECT_EQ(onIni.Wait(0), std::nullopt);
    EXPECT_EQ(onOther.Wait(0), std::nullopt);
}

// A window that does not answer (stopped here) is given up on: a --use or --run handed to
// it ends with a message and status 1, and a second window's start says so too. The
// window, going on later, carries out nothing of what was given up.
TEST(SingleInstance, AWindowThatDoesNotAnswerIsGivenUpOnWithAMessage) {
    OpenWindow open;
    open.Start();
    const std::string before = ReadBytes(open.ini);
    struct GoOn {
        long pid;
        ~GoOn() { ::kill(static_cast<pid_t>(pid), SIGCONT); }
    } goOn{open.window->pid()};
    ASSERT_EQ(::kill(static_cast<pid_t>(goOn.pid), SIGSTOP), 0);

    // The command line as a script runs it, without a display: what fails is said on
    // standard error alone, in no box.
    std::vector<std::string> noDisplay = {"-QT_QPA_PLATFORM", "-DISPLAY", "-WAYLAND_DISPLAY"};
    for (const std::string& e : open.env)
        if (e.rfind("QT_QPA_PLATFORM=", 0) != 0 && e.rfind("DISPLAY=", 0) != 0 &&
            e.rfind("WAYLAND_DISPLAY=", 0) != 0)
            noDisplay.push_back(e);
    for (const char* option : {"--use", "--run"}) {
        SCOPED_TRACE(option);
        const test::ProgramRun run = test::RunProgram(
            BRISKO_PROGRAM, {option, "Profile 1", open.dir.File("EUDORA.EXE"), open.ini},
            noDisplay, 30000);
        ASSERT_TRUE(run.finished) << "it waits for the stopped window";
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.errors.find("The Brisko window open on " + open.ini + " does not answer"),
                  std::string::npos)
            << run.errors;
    }
    std::vector<std::string> env = open.env;
    env.push_back("BRISKO_TEST_MESSAGE_LOG=" + open.dir.File("boxes"));
    const test::ProgramRun start =
        test::RunProgram(BRISKO_ANSWERING_BOXES,
                         {open.dir.File("EUDORA.EXE"), open.ini, open.dir.path()}, env, 30000);
    ASSERT_TRUE(start.finished);
    EXPECT_EQ(start.exitStatus, 1);
    const std::string boxes = ReadBytes(open.dir.File("boxes"));
    EXPECT_NE(boxes.find("The Brisko window open on " + open.ini + " does not answer"),
              std::string::npos)
        << boxes;

    // Once a start that comes after them has been answered, the window has read the
    // requests given up on.
    ASSERT_EQ(::kill(static_cast<pid_t>(goOn.pid), SIGCONT), 0);
    EXPECT_EQ(open.StartAgainAs(open.ini), 0);
    EXPECT_EQ(ReadBytes(open.ini), before) << "the window carried out a --use given up on";
    EXPECT_EQ(open.window->Wait(0), std::nullopt);
}

// Connections that send nothing take no room from a request, and are ended.
TEST(SingleInstance, IdleConnectionsNeverBlockARequestAndAreEnded) {
    OpenWindow open;
    open.Start();
    const std::string socket =
        open.runtime + "/brisko-" + AddressesFor(open.ini).keys[0] + ".socket";
    std::vector<int> idle;
    struct CloseAll {
        std::vector<int>& fds;
        ~CloseAll() {
            for (const int fd : fds) ::close(fd);
        }
    } closeAll{idle};
    for (int i = 0; i < 20; ++i) {
        const int fd = ConnectToWindow(socket);
        ASSERT_GE(fd, 0) << socket;
        idle.push_back(fd);
    }
    const test::ProgramRun run = test::RunProgram(
        BRISKO_PROGRAM, {"--use", "Profile 1", open.dir.File("EUDORA.EXE"), open.ini}, open.env,
        30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(ReadBytes(open.ini).find("SavePasswordText="), std::string::npos);
    // The window ends each of them (the first ones, to make room, the others once idle).
    for (const int fd : idle) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 10000), 1) << "an idle connection is kept open";
        char byte;
        EXPECT_EQ(::read(fd, &byte, 1), 0);
    }
}

// A window ended by a signal that asks it to end removes its sockets first.
TEST(SingleInstance, AWindowEndedBySignalRemovesItsSockets) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        OpenWindow open;
        open.Start();
        ASSERT_EQ(::kill(static_cast<pid_t>(open.window->pid()), signal), 0);
        EXPECT_EQ(open.window->Wait(30000), 128 + signal);
        EXPECT_EQ(test::FolderEntries(open.runtime), std::vector<std::string>{"brisko-claim.lock"});
    }
}

// Without a runtime folder of the user's own (XDG_RUNTIME_DIR unset, /tmp/runtime-USER
// another user's), the window says so and does not run unguarded. Needs root, to be
// another user.
TEST(SingleInstance, NoPrivateRuntimeFolderNoWindow) {
    const passwd* nobody = ::getpwuid(65534);
    if (::geteuid() != 0 || !nobody || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv";
    const std::string squatted = "/tmp/runtime-" + std::string(nobody->pw_name);
    if (::mkdir(squatted.c_str(), 0700) != 0)
        GTEST_SKIP() << squatted << " exists already";
    struct Remove {
        std::string path;
        ~Remove() { ::rmdir(path.c_str()); }
    } remove{squatted};
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::symlink(STAND_IN_CLIENT, dir.File("EUDORA.EXE").c_str()), 0);
    WriteBytes(dir.File("EUDORA.INI"), "[Settings]\r\nRealName=Ann\r\n");
    ASSERT_EQ(::chmod(dir.File("EUDORA.INI").c_str(), 0666), 0);
    const test::ProgramRun run = test::RunProgram(
        "/usr/bin/setpriv",
        {"--reuid=65534", "--regid=65534", "--clear-groups", BRISKO_ANSWERING_BOXES,
         dir.File("EUDORA.EXE"), dir.File("EUDORA.INI"), dir.path()},
        {"QT_QPA_PLATFORM=offscreen", "-XDG_RUNTIME_DIR", "HOME=" + dir.path(),
         "BRISKO_TEST_MESSAGE_LOG=" + dir.File("boxes")},
        30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitStatus, 1) << run.errors;
    const std::string boxes = ReadBytes(dir.File("boxes"));
    EXPECT_NE(boxes.find("no private folder"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find(squatted + " belongs to another user"), std::string::npos) << boxes;
    EXPECT_EQ(ReadBytes(dir.File("EUDORA.INI")), "[Settings]\r\nRealName=Ann\r\n");
}

}  // namespace
}  // namespace brisko
