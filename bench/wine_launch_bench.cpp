// From the run button to the Windows client's first words, through the real Wine: the
// time until the client's record appears, with the Wine server already running (warm) and
// with none (cold). Prints medians of five runs each.
// Run: QT_QPA_PLATFORM=offscreen build/bench/wine_launch_bench
// (WINEPREFIX as for any Wine program; the first start in a new prefix takes longer still.)
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "sync/session.h"
#include "ui/appearance.h"
#include "ui/brisko_form.h"
#include "ui/picture_button.h"

namespace {

std::string ZPath(const std::string& path) {
    std::string windows = "Z:" + path;
    for (char& c : windows) c = c == '/' ? '\\' : c;
    return windows;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    brisko::SetUpAppearance(app);
    brisko::test::TempDir dir;
    if (::symlink(WINDOWS_STAND_IN_CLIENT, dir.File("EUDORA.EXE").c_str()) != 0)
        return 1;
    brisko::test::WriteBytes(dir.File("EUDORA.INI"), "[Settings]\r\nRealName=Ann\r\n");
    const std::string record = dir.File("record");
    qputenv("STAND_IN_CLIENT_RECORD", QByteArray::fromStdString(ZPath(record)));
    brisko::TBriskoForm window(
        {dir.File("brisko"), {dir.File("EUDORA.EXE"), dir.File("EUDORA.INI"), dir.path()}});
    window.show();

    // One launch: the time from the click until the record is there.
    auto once = [&] {
        ::unlink(record.c_str());
        QElapsedTimer clock;
        double ms = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (ms < 0 && brisko::test::Exists(record))
                ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        });
        poll.start(1);
        clock.start();
        window.Exec->click();  // returns when Wine has ended
        return ms;
    };
    std::vector<double> cold, warm;
    for (int i = 0; i < 5; ++i) {
        (void)brisko::test::RunProgram("/bin/sh", {"-c", "wineserver -k; wineserver -w"}, {},
                                       20000);
        cold.push_back(once());
        warm.push_back(once());
    }
    std::printf("run button to the Windows client's first line, through Wine:\n");
    std::printf("  no Wine server running: %.0f ms (median of 5)\n", Median(cold));
    std::printf("  Wine server running:    %.0f ms (median of 5)\n", Median(warm));
    return 0;
}
