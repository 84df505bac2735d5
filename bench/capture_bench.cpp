// The capture that the window makes at every start, on a settings file whose Settings
// section holds 5,000 or 20,000 keys of the client's own (the identity last among them)
// beside ten profiles, one of which the identity matches: the load, the reading of the
// identity, the match, and the apply that finds nothing to write. A person sees a pause
// from about 100 ms of work.
#include <benchmark/benchmark.h>

#include "support/temp_dir.h"
#include "sync/profile_sync.h"

namespace {

using brisko::test::TempDir;

struct NoWindow : brisko::ProfileView {
    void SetProfileNames(const std::vector<std::string_view>&) override {}
    void AppendProfileName(const std::string&) override {}
    void SelectProfile(int) override {}
    void ShowDetails(const brisko::ProfileDetails&) override {}
};

std::string SettingsFile(int keys) {
    std::string ini = "[Settings]\r\n";
    for (int i = 0; i < keys; ++i)
        ini += "ClientSetting" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    ini +=
        "RealName=Person 9\r\nPOPAccount=user9@pop.example.org\r\nReturnAddress=user9@"
        "example.org\r\nSavePasswordText=pw\r\n\r\n[Brisko]\r\n";
    for (int i = 0; i < 10; ++i)
        ini += "Profile " + std::to_string(i + 1) + "={Person " + std::to_string(i) + "},{user" +
               std::to_string(i) + "@pop.example.org},{user" + std::to_string(i) +
               "@example.org},{pw}\r\n";
    return ini;
}

void CaptureAtStart(benchmark::State& state) {
    TempDir dir;
    brisko::Session session;
    session.paths.clientIniPath = dir.File("EUDORA.INI");
    brisko::test::WriteBytes(session.paths.clientIniPath,
                             SettingsFile(static_cast<int>(state.range(0))));
    NoWindow view;
    for (auto _ : state) brisko::Capture(session, brisko::CaptureTrigger::Activation, view);
}

BENCHMARK(CaptureAtStart)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
