// The wait for the mail client, measured with the stand-in client running 5 s:
//   - the CPU time Brisko uses while it waits (goal: under 1% of the 5 s),
//   - the delay from the client's exit to the end of the wait (goal: under 20 ms),
//   - the delay of a click posted to the window during the wait (goal: under 20 ms).
// Run: QT_QPA_PLATFORM=offscreen build/bench/launch_wait_bench
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"
#include "sync/session.h"
#include "ui/appearance.h"
#include "ui/brisko_form.h"

namespace {

long long NowNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Notes when the posted click reaches the window.
class ClickClock : public QObject {
public:
    std::atomic<long long> received{0};
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress && received == 0)
            received = NowNs();
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    brisko::SetUpAppearance(app);
    brisko::test::TempDir dir;
    if (::symlink(STAND_IN_CLIENT, dir.File("EUDORA.EXE").c_str()) != 0)
        return 1;
    brisko::test::WriteBytes(dir.File("EUDORA.INI"), "[Settings]\r\nRealName=Ann\r\n");
    const std::string stamp = dir.File("exit-stamp");
    qputenv("STAND_IN_CLIENT_HEADLESS", "1");
    qputenv("STAND_IN_CLIENT_RUN_MS", "5000");
    qputenv("STAND_IN_CLIENT_EXIT_STAMP", QByteArray::fromStdString(stamp));

    brisko::TBriskoForm window(
        {dir.File("brisko"), {dir.File("EUDORA.EXE"), dir.File("EUDORA.INI"), dir.path()}});
    window.show();
    ClickClock clock;
    window.Label1->installEventFilter(&clock);

    std::atomic<long long> posted{0};
    QTimer::singleShot(100, &window, [&] {
        std::thread clicker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            posted = NowNs();
            QCoreApplication::postEvent(
                window.Label1,
                new QMouseEvent(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        });
        const double cpuBefore = CpuSeconds();
        const long long start = NowNs();
        const auto& paths = window.session().paths;
        window.LaunchClient(paths.clientExePath, paths.clientIniPath, paths.mailDir);
        const long long end = NowNs();
        const double cpu = CpuSeconds() - cpuBefore;
        clicker.join();
        long long exited = 0;
        std::ifstream(stamp) >> exited;
        const double waitSeconds = static_cast<double>(end - start) / 1e9;
        std::printf("wait for a 5 s client: %.3f s\n", waitSeconds);
        std::printf("CPU used during the wait: %.1f ms (%.3f%% of the wait; goal under 1%%)\n",
                    cpu * 1e3, 100.0 * cpu / waitSeconds);
        std::printf("client exit to end of wait: %.3f ms (goal under 20 ms)\n",
                    static_cast<double>(end - exited) / 1e6);
        std::printf("click posted to click handled: %.3f ms (goal under 20 ms)\n",
                    static_cast<double>(clock.received - posted) / 1e6);
        window.close();
    });
    app.exec();
    return 0;
}
