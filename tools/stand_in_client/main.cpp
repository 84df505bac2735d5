// A stand-in for the mail client, started by Brisko as the real one would be.
//
// It writes what it was started with to the file named by STAND_IN_CLIENT_RECORD: its
// arguments, its working directory, its session, and the identity keys it finds in the
// settings file (its argument, or EUDORA.INI in its argument when that is a folder).
// Then it runs until it is told to end:
//   - STAND_IN_CLIENT_HEADLESS=1: no window; it ends when the file named by
//     STAND_IN_CLIENT_STOP_FILE appears, after STAND_IN_CLIENT_RUN_MS milliseconds (a
//     minute when unset, so that a test that hangs cannot keep one for ever), or on a
//     signal;
//   - otherwise it shows a window with the identity it got, and ends when it is closed.
// It exits with STAND_IN_CLIENT_EXIT_CODE (0 when unset), writing the moment it does
// (CLOCK_MONOTONIC nanoseconds) to STAND_IN_CLIENT_EXIT_STAMP when that is set.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "profiles/ini_document.h"
#include "startup/file_probe.h"
#include "storage/file_store.h"
#include "sync/profile_sync.h"

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string SettingsPath(const std::string& argument) {
    if (!argument.empty() && argument.back() == '/')
        return argument + brisko::FindNameIgnoringCase(argument, "EUDORA.INI");
    return argument;
}

std::vector<std::pair<std::string, std::string>> Identity(const std::string& iniPath) {
    brisko::FileContent content = brisko::ReadWholeFile(iniPath);
    const brisko::IniDocument doc(std::move(content.bytes));
    std::vector<std::pair<std::string, std::string>> identity;
    for (const std::string_view key : brisko::kIdentityKeys)
        identity.emplace_back(key, doc.Value(brisko::kClientSettings, key).value_or("<absent>"));
    return identity;
}

// Written whole and then renamed into place, so that a test never reads half a record.
void WriteRecord(int argc, char* argv[], int inheritedDescriptors,
                 const std::vector<std::pair<std::string, std::string>>& identity) {
    const std::string path = Env("STAND_IN_CLIENT_RECORD");
    if (path.empty())
        return;
    char cwd[4096] = {};
    if (!::getcwd(cwd, sizeof cwd))
        cwd[0] = 0;
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        out << "argc=" << argc << "\n";
        for (int i = 0; i < argc; ++i) out << "argv" << i << "=" << argv[i] << "\n";
        out << "cwd=" << cwd << "\n";
        out << "pid=" << ::getpid() << "\n";
        out << "sid=" << ::getsid(0) << "\n";
        out << "pgid=" << ::getpgid(0) << "\n";
        out << "inherited_fds=" << inheritedDescriptors << "\n";
        for (const auto& [key, value] : identity) out << key << "=" << value << "\n";
    }
    std::rename(partial.c_str(), path.c_str());
}

int RunHeadless() {
    const std::string stopFile = Env("STAND_IN_CLIENT_STOP_FILE");
    const std::string runMs = Env("STAND_IN_CLIENT_RUN_MS");
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(runMs.empty() ? 60000 : std::stol(runMs));
    // A test that is gone leaves no client behind: the folder of the stop file going
    // away ends the client too.
    const std::string stopFolder = stopFile.substr(0, stopFile.rfind('/') + 1);
    while (std::chrono::steady_clock::now() < until) {
        struct stat st {};
        if (!stopFile.empty() && ::stat(stopFile.c_str(), &st) == 0)
            break;
        if (!stopFolder.empty() && ::stat(stopFolder.c_str(), &st) != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(runMs.empty() ? 20 : 1));
    }
    return 0;
}

// Descriptors beyond the standard three that the client was started with.
int InheritedDescriptors() {
    int open = 0;
    for (int fd = 3; fd < 1024; ++fd)
        if (::fcntl(fd, F_GETFD) != -1)
            ++open;
    return open;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int inherited = InheritedDescriptors();
    const auto identity = Identity(SettingsPath(argc > 1 ? argv[1] : ""));
    WriteRecord(argc, argv, inherited, identity);
    const std::string exitCode = Env("STAND_IN_CLIENT_EXIT_CODE");
    const int status = exitCode.empty() ? 0 : std::atoi(exitCode.c_str());

    if (Env("STAND_IN_CLIENT_HEADLESS") == "1") {
        RunHeadless();
        const std::string stamp = Env("STAND_IN_CLIENT_EXIT_STAMP");
        if (!stamp.empty()) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::ofstream(stamp) << now.tv_sec * 1000000000LL + now.tv_nsec << "\n";
        }
        return status;
    }

    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Stand-in mail client"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Started as the mail client with:\n%1")
                                     .arg(QString::fromLocal8Bit(argc > 1 ? argv[1] : ""))));
    for (const auto& [key, value] : identity)
        layout->addWidget(new QLabel(QString::fromLatin1(key.c_str()) + QStringLiteral(": ") +
                                     QString::fromLatin1(value.c_str())));
    layout->addWidget(new QLabel(QStringLiteral("Close this window to end the client.")));
    window.show();
    app.exec();
    return status;
}
