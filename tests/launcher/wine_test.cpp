// Starting a Windows program through Wine, as far as it is decided before anything runs:
// which programs are Windows programs, which Wine runs them, and the Windows paths that
// Wine's drives give the client's argument.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "launcher/client_command.h"
#include "launcher/client_paths.h"
#include "launcher/client_process.h"
#include "launcher/launch_error.h"
#include "launcher/windows_image.h"
#include "launcher/wine.h"
#include "startup/start_paths.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::TempDir;
using test::WriteBytes;

// The start of a PE image for the given machine, as much as a test needs of one.
std::string PeImage(std::uint16_t machine) {
    std::string image(0x40, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3C] = 0x40;
    image += std::string("PE\0\0", 4);
    image.push_back(static_cast<char>(machine & 0xFF));
    image.push_back(static_cast<char>(machine >> 8));
    return image + std::string(64, '\0');
}

void MakeExecutable(const std::string& path, const std::string& bytes = "#!/bin/sh\n") {
    WriteBytes(path, bytes);
    ::chmod(path.c_str(), 0755);
}

// Sets an environment variable for one test, and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Works in another folder for one test, and goes back.
class ScopedFolder {
public:
    explicit ScopedFolder(const std::string& folder) {
        char old[4096];
        old_ = ::getcwd(old, sizeof old) ? old : "/";
        if (::chdir(folder.c_str()) != 0)
            throw std::runtime_error("cannot enter " + folder);
    }
    ~ScopedFolder() { (void)::chdir(old_.c_str()); }

private:
    std::string old_;
};

// A Wine prefix as Wine leaves it: its C: drive, its registry, and "/" as Z:.
void MakePrefix(const std::string& prefix) {
    for (const char* folder : {"", "/drive_c", "/dosdevices"})
        ::mkdir((prefix + folder).c_str(), 0755);
    WriteBytes(prefix + "/system.reg", "WINE REGISTRY Version 2\n");
    (void)::symlink("../drive_c", (prefix + "/dosdevices/c:").c_str());
    (void)::symlink("/", (prefix + "/dosdevices/z:").c_str());
}

// A "wine" that writes into `record` who it is, the WINEPREFIX it got and its arguments.
void MakeRecordingWine(const std::string& path, const std::string& who, const std::string& record) {
    MakeExecutable(path, "#!/bin/sh\n{ echo \"" + who +
                             " $WINEPREFIX\"; printf '%s\\n' \"$@\"; } > '" + record + "'\n");
}

// Runs the client as the window and the command line do, and waits for it.
void RunClient(const ClientCommand& command) {
    ClientLauncher launcher;
    ClientProcessInfo info;
    launcher.Start(command, info);
    launcher.WaitForEnd(info);
}

TEST(WindowsImage, TellsAWindowsProgramAndItsMachine) {
    TempDir dir;
    WriteBytes(dir.File("64.exe"), PeImage(0x8664));
    WriteBytes(dir.File("32.exe"), PeImage(0x014C));
    WriteBytes(dir.File("mz-only.exe"), "MZ" + std::string(200, '\0'));
    WriteBytes(dir.File("short.exe"), "MZ");
    EXPECT_EQ(WindowsImageMachine(dir.File("64.exe")), WindowsMachine::Amd64);
    EXPECT_EQ(WindowsImageMachine(dir.File("32.exe")), WindowsMachine::I386);
    EXPECT_EQ(WindowsImageMachine(dir.File("mz-only.exe")), std::nullopt);
    EXPECT_EQ(WindowsImageMachine(dir.File("short.exe")), std::nullopt);
    EXPECT_EQ(WindowsImageMachine("/bin/sh"), std::nullopt);
    EXPECT_EQ(WindowsImageMachine(dir.File("missing.exe")), std::nullopt);
}

TEST(WineCommand, IsWhatWineNamesElseWineOnThePath) {
    TempDir dir;
    ::mkdir(dir.File("bin").c_str(), 0755);
    MakeExecutable(dir.File("bin/wine"));
    MakeExecutable(dir.File("bin/wine-devel"));
    WriteBytes(dir.File("bin/not-executable"), "");
    const std::string path = "/nonexistent:" + dir.File("bin");
    EXPECT_EQ(FindWineCommand({"", path, "", ""}), dir.File("bin/wine"));
    EXPECT_EQ(FindWineCommand({"wine-devel", path, "", ""}), dir.File("bin/wine-devel"));
    EXPECT_EQ(FindWineCommand({dir.File("bin/wine-devel"), "", "", ""}), dir.File("bin/wine-devel"));
    EXPECT_EQ(FindWineCommand({"", "/nonexistent", "", ""}), "");
    EXPECT_EQ(FindWineCommand({dir.File("nowhere/wine"), path, "", ""}), "");
    EXPECT_EQ(FindWineCommand({"not-executable", path, "", ""}), "");
}

TEST(WineCommand, KnowsWhenTheThirtyTwoBitPartIsMissing) {
    TempDir dir;
    for (const char* folder : {"bin", "lib", "lib/wine"}) ::mkdir(dir.File(folder).c_str(), 0755);
    MakeExecutable(dir.File("bin/wine"));  // Debian's script
    MakeExecutable(dir.File("lib/wine/wine64"), "\x7F" "ELF");
    EXPECT_TRUE(WineLacks32BitPart(dir.File("bin/wine")));
    EXPECT_TRUE(WineLacks32BitPart(dir.File("lib/wine/wine64")));
    MakeExecutable(dir.File("lib/wine/wine"), "\x7F" "ELF");
    EXPECT_FALSE(WineLacks32BitPart(dir.File("bin/wine")));
    EXPECT_FALSE(WineLacks32BitPart(dir.File("lib/wine/wine64")));
    MakeExecutable(dir.File("other-wine"), "\x7F" "ELF");  // a loader of another layout
    EXPECT_FALSE(WineLacks32BitPart(dir.File("other-wine")));
}

TEST(WineDrives, ThePathIsOnTheDriveWhoseFolderHoldsMostOfIt) {
    TempDir dir;
    const std::string prefix = dir.File("prefix");
    for (const char* folder : {"prefix", "prefix/dosdevices", "prefix/drive_c", "deep", "deep/er",
                               "deep/er/m b"})
        ::mkdir(dir.File(folder).c_str(), 0755);
    ASSERT_EQ(::symlink("../drive_c", (prefix + "/dosdevices/c:").c_str()), 0);
    ASSERT_EQ(::symlink("/", (prefix + "/dosdevices/z:").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("deep/er").c_str(), (prefix + "/dosdevices/d:").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("gone").c_str(), (prefix + "/dosdevices/e:").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/ttyS0", (prefix + "/dosdevices/com1").c_str()), 0);

    auto zForm = [](std::string path) {
        for (char& c : path) c = c == '/' ? '\\' : c;
        return "Z:" + path;
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {prefix + "/drive_c/users/EUDORA.INI", "C:\\users\\EUDORA.INI"},
        {prefix + "/drive_c/", "C:\\"},
        {dir.File("deep/er/m b/\xC3\xBC.ini"), "D:\\m b\\\xC3\xBC.ini"},  // bytes as they are
        {dir.File("deep/er/m b/"), "D:\\m b\\"},  // a folder keeps its closing separator
        {dir.File("deep/er"), "D:\\"},
        {dir.File("deep/other.ini"), zForm(dir.File("deep/other.ini"))},
        {"/etc/hostname", "Z:\\etc\\hostname"},
    };
    for (const auto& [path, windows] : cases)
        EXPECT_EQ(WindowsPathIn(prefix, path), windows) << path;

    // No prefix yet: Wine makes one with "/" as Z:.
    EXPECT_EQ(WindowsPathIn(dir.File("no prefix"), "/tmp/a b/"), "Z:\\tmp\\a b\\");
    // A prefix without Z: does not reach the rest of the system.
    ::unlink((prefix + "/dosdevices/z:").c_str());
    EXPECT_EQ(WindowsPathIn(prefix, "/etc/hostname"), std::nullopt);
}

TEST(ClientCommand, ANativeClientGetsAbsolutePaths) {
    TempDir dir;
    MakeExecutable(dir.File("EUDORA.EXE"));
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const ClientCommand c = MakeClientCommand("./EUDORA.EXE", "EUDORA.INI", "./");
    EXPECT_EQ(c.program, dir.File("EUDORA.EXE"));
    EXPECT_EQ(c.arguments, (std::vector<std::string>{dir.File("EUDORA.EXE"), dir.File("EUDORA.INI")}));
    EXPECT_EQ(c.directory, dir.path() + "/");
    ASSERT_EQ(::chdir("/"), 0);
}

TEST(ClientCommand, AWindowsClientRunsThroughWineWithWindowsPaths) {
    TempDir dir;
    ::mkdir(dir.File("mail").c_str(), 0755);
    WriteBytes(dir.File("mail/EUDORA.EXE"), PeImage(0x8664));  // no execute bit: Wine runs it
    MakeExecutable(dir.File("wine"));
    const ScopedEnv wine("WINE", dir.File("wine").c_str());
    const ScopedEnv prefix("WINEPREFIX", dir.File("no prefix yet").c_str());
    const ClientCommand c =
        MakeClientCommand(dir.File("mail/EUDORA.EXE"), dir.File("mail/"), dir.File("mail/"));
    std::string mail = "Z:" + dir.File("mail/");
    for (char& ch : mail) ch = ch == '/' ? '\\' : ch;
    EXPECT_EQ(c.program, dir.File("wine"));
    EXPECT_EQ(c.arguments,
              (std::vector<std::string>{dir.File("wine"), dir.File("mail/EUDORA.EXE"), mail}));
    EXPECT_EQ(c.directory, dir.File("mail/"));
}

TEST(ClientCommand, SaysWhyAClientCannotRun) {
    TempDir dir;
    ::mkdir(dir.File("lib").c_str(), 0755);
    ::mkdir(dir.File("lib/wine").c_str(), 0755);
    ::mkdir(dir.File("bin").c_str(), 0755);
    MakeExecutable(dir.File("bin/wine"));
    MakeExecutable(dir.File("lib/wine/wine64"), "\x7F" "ELF");
    WriteBytes(dir.File("E64.EXE"), PeImage(0x8664));
    WriteBytes(dir.File("E32.EXE"), PeImage(0x014C));
    const std::string exe = dir.File("E64.EXE");
    auto fails = [&](const std::string& executable, const std::string& directory) {
        const std::string ini = dir.File("EUDORA.INI");
        return [=] { MakeClientCommand(executable, ini, directory); };
    };
    using testing::StrEq;
    using testing::ThrowsMessage;
    {
        const ScopedEnv wine("WINE", nullptr);
        const ScopedEnv path("PATH", "/nonexistent");
        EXPECT_THAT(fails(exe, dir.path()),
                    ThrowsMessage<LaunchError>(StrEq(
                        "Cannot start " + exe +
                        ": it is a Windows program, and Wine was not found. Install Wine (the "
                        "wine package) or name its command in the WINE environment variable")));
    }
    {
        const ScopedEnv wine("WINE", "/opt/missing/wine");
        EXPECT_THAT(fails(exe, dir.path()),
                    ThrowsMessage<LaunchError>(StrEq(
                        "Cannot start " + exe + ": it is a Windows program, and the Wine command "
                        "that WINE names, /opt/missing/wine, was not found")));
    }
    {
        const ScopedEnv wine("WINE", dir.File("bin/wine").c_str());
        EXPECT_THAT(fails(dir.File("E32.EXE"), dir.path()),
                    ThrowsMessage<LaunchError>(testing::HasSubstr(
                        ": it is a 32-bit Windows program, and the 32-bit part of Wine is not "
                        "installed. Add it with: sudo dpkg --add-architecture i386")));
        EXPECT_NO_THROW(fails(exe, dir.path())());  // the 64-bit one runs
    }
    EXPECT_THAT(fails(exe, dir.File("gone")),
                ThrowsMessage<LaunchError>(StrEq("Cannot start " + exe + ": its mail folder " +
                                                 dir.File("gone") + " is gone")));
}

// A client in one prefix runs there, with that prefix's drives, whatever WINEPREFIX names;
// WINEPREFIX counts for a client outside every prefix.
TEST(ClientPrefix, TheClientRunsInThePrefixItLiesIn) {
    TempDir dir;
    MakePrefix(dir.File("A"));
    MakePrefix(dir.File("B"));
    ::mkdir(dir.File("A/drive_c/Eudora").c_str(), 0755);
    ::mkdir(dir.File("mail").c_str(), 0755);
    ::mkdir(dir.File("half").c_str(), 0755);
    ::mkdir(dir.File("half/drive_c").c_str(), 0755);  // no system.reg: no prefix
    for (const char* exe :
         {"A/drive_c/Eudora/EUDORA.EXE", "mail/EUDORA.EXE", "half/drive_c/EUDORA.EXE"})
        WriteBytes(dir.File(exe), PeImage(0x8664));
    MakeRecordingWine(dir.File("wine"), "wine", dir.File("record"));
    const ScopedEnv wine("WINE", dir.File("wine").c_str());

    auto zForm = [](std::string path) {
        for (char& c : path) c = c == '/' ? '\\' : c;
        return "Z:" + path;
    };
    struct Case {
        std::string folder;      // the client's, which holds its settings file
        const char* winePrefix;  // WINEPREFIX; null: unset
        std::string seen;        // the WINEPREFIX the client gets: the prefix it runs in
        std::string ini;         // its settings file as it is given it
    };
    const std::string b = dir.File("B");
    const std::vector<Case> cases = {
        {dir.File("A/drive_c/Eudora"), b.c_str(), dir.File("A"), "C:\\Eudora\\EUDORA.INI"},
        {dir.File("A/drive_c/Eudora"), nullptr, dir.File("A"), "C:\\Eudora\\EUDORA.INI"},
        {dir.File("mail"), b.c_str(), b, zForm(dir.File("mail/EUDORA.INI"))},
        {dir.File("half/drive_c"), b.c_str(), b, zForm(dir.File("half/drive_c/EUDORA.INI"))},
        {dir.File("mail"), nullptr, "", zForm(dir.File("mail/EUDORA.INI"))},  // ~/.wine, not made
    };
    const ScopedEnv home("HOME", dir.File("home").c_str());
    for (const Case& c : cases) {
        const ScopedEnv prefix("WINEPREFIX", c.winePrefix);
        RunClient(MakeClientCommand(c.folder + "/EUDORA.EXE", c.folder + "/EUDORA.INI", c.folder));
        EXPECT_EQ(test::ReadBytes(dir.File("record")),
                  "wine " + c.seen + "\n" + c.folder + "/EUDORA.EXE\n" + c.ini + "\n")
            << c.folder << " with WINEPREFIX " << (c.winePrefix ? c.winePrefix : "unset");
    }
}

// The client starts in its mail folder: a Wine command named by a relative path, or found
// through a relative PATH entry, is the one in Brisko's own folder, never a program of
// that name in the mail folder.
TEST(WineCommand, ARelativeOneIsOursNotTheMailFoldersDecoy) {
    TempDir dir;
    for (const char* folder : {"ours", "ours/tools", "ours/bin", "mail", "mail/tools", "mail/bin"})
        ::mkdir(dir.File(folder).c_str(), 0755);
    WriteBytes(dir.File("mail/EUDORA.EXE"), PeImage(0x8664));
    for (const char* wine : {"tools/wine", "bin/wine", "wine"}) {
        MakeRecordingWine(dir.File("ours/") + wine, "ours", dir.File("record"));
        MakeRecordingWine(dir.File("mail/") + wine, "decoy", dir.File("record"));
    }
    const ScopedFolder ours(dir.File("ours"));
    const ScopedEnv prefix("WINEPREFIX", dir.File("no prefix").c_str());
    struct Case {
        const char* wine;  // WINE; null: unset
        const char* path;  // PATH
    };
    for (const Case& c : {Case{"tools/wine", "/nonexistent"}, Case{"./tools/wine", "/nonexistent"},
                          Case{nullptr, "bin:/nonexistent"}, Case{nullptr, ":/nonexistent"},
                          Case{"wine", "/nonexistent::bin"}}) {
        const ScopedEnv wine("WINE", c.wine);
        const ScopedEnv path("PATH", c.path);
        ::unlink(dir.File("record").c_str());
        const ClientCommand command = MakeClientCommand(
            dir.File("mail/EUDORA.EXE"), dir.File("mail/EUDORA.INI"), dir.File("mail"));
        EXPECT_EQ(command.program.front(), '/') << command.program;
        RunClient(command);
        EXPECT_EQ(test::ReadBytes(dir.File("record")).substr(0, 5), "ours ")
            << "WINE=" << (c.wine ? c.wine : "(unset)") << " PATH=" << c.path;
    }
}

// A name that a Windows program would read as another file, or as none, is refused before
// anything is written or started, with the path it is in.
TEST(ClientPaths, ANameAWindowsProgramCannotTakeIsRefused) {
    TempDir dir;
    MakePrefix(dir.File("A"));
    ::mkdir(dir.File("A/drive_c/Eudora").c_str(), 0755);
    ::mkdir(dir.File("mail").c_str(), 0755);
    WriteBytes(dir.File("A/drive_c/Eudora/EUDORA.EXE"), PeImage(0x8664));
    MakeExecutable(dir.File("mail/native"));
    MakeExecutable(dir.File("wine"));
    const ScopedEnv wine("WINE", dir.File("wine").c_str());
    const ScopedEnv prefix("WINEPREFIX", dir.File("no prefix").c_str());
    const std::string exe = dir.File("A/drive_c/Eudora/EUDORA.EXE");
    const std::string mail = dir.File("mail/");
    auto check = [](const StartPaths& paths) {
        std::vector<std::string> said;
        const bool good =
            CheckClientPaths(paths, [&](const Message& m) { said.push_back(m.Bytes()); });
        EXPECT_EQ(good, said.empty());
        return said;
    };
    auto refused = [](const std::string& path, const std::string& what) {
        return "cannot be given " + path + ": it holds " + what + ", which a Windows name cannot";
    };
    auto atStart = [&](const std::string& path, const std::string& what) {
        return "The mail client is a Windows program and " + refused(path, what);
    };
    struct Case {
        std::string name;  // of the settings file
        std::string what;  // the character, as said
    };
    const std::vector<Case> cases = {
        {"a\\b.INI", "\"\\\""},
        {"say \"hi\".INI", "\"\"\""},
        {"a<b.INI", "\"<\""},
        {"a>b.INI", "\">\""},
        {"a|b.INI", "\"|\""},
        {"a?b.INI", "\"?\""},
        {"a*b.INI", "\"*\""},
        {"a:b.INI", "\":\""},
        {"a\nb.INI", "the control character 0x0A"},
        {"a\tb.INI", "the control character 0x09"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check({exe, mail + c.name, mail}),
                  (std::vector<std::string>{atStart(mail + c.name, c.what)}))
            << c.name;
        // Nor is the client started with one, should it come to that.
        EXPECT_THAT([&] { MakeClientCommand(exe, mail + c.name, mail); },
                    testing::ThrowsMessage<LaunchError>(
                        testing::StrEq("Cannot start " + exe + ": it is a Windows program and " +
                                       refused(mail + c.name, c.what))))
            << c.name;
    }
    // Each one is named, the mail folder too; within the prefix only what lies below its
    // drive counts.
    ::mkdir(dir.File("m:b").c_str(), 0755);
    EXPECT_EQ(check({exe, dir.File("m:b/x?.INI"), dir.File("m:b/")}),
              (std::vector<std::string>{atStart(dir.File("m:b/x?.INI"), "\":\""),
                                        atStart(dir.File("m:b/"), "\":\"")}));
    EXPECT_EQ(check({exe, dir.File("A/dosdevices/c:/Eudora/EUDORA.INI"), mail}),
              (std::vector<std::string>{}));
    // A program of this system takes any name; plain names pass.
    EXPECT_EQ(check({dir.File("mail/native"), mail + "a\\b \"c\".INI", mail}),
              (std::vector<std::string>{}));
    EXPECT_EQ(check({exe, mail + "Eudora (1) #2, \xC3\xBC.INI", mail}),
              (std::vector<std::string>{}));
}

}  // namespace
}  // namespace brisko
