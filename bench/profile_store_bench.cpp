// LoadProfiles + SaveProfiles, as one capture makes them, on a settings file with 300 keys
// of the client's own beside the profile section, for 10 to 100,000 profiles; and, as the
// floor, reading the same file, writing its bytes to a new file, flushing it and renaming
// it into place with plain calls. At the end, Brisko's CPU time beside the floor's for each
// size (the medians, when the runs are repeated). Without options it runs each 5 times,
// the two interleaved at random, as the figures are meant to be taken.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "profiles/profile_store.h"
#include "support/temp_dir.h"

namespace {

using brisko::test::TempDir;

std::string SettingsFile(int profiles) {
    std::string ini = "[Settings]\r\n";
    for (int i = 0; i < 300; ++i)
        ini += "ClientSetting" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    ini +=
        "RealName=Ann "
        "Example\r\nPOPAccount=ann@pop.example.org\r\nReturnAddress=ann@example.org\r\n\r\n";
    ini += "[Brisko]\r\n";
    for (int i = 0; i < profiles; ++i)
        ini += "Profile " + std::to_string(i + 1) + "={Person " + std::to_string(i) + "},{user" +
               std::to_string(i) + "@pop.example.org},{user" + std::to_string(i) +
               "@example.org},{}\r\n";
    ini += "\r\n[Dialup]\r\nDialupPhone=555\r\n";
    return ini;
}

void LoadAndSave(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    brisko::test::WriteBytes(path, SettingsFile(static_cast<int>(state.range(0))));
    int round = 0;
    for (auto _ : state) {
        // As a capture does it: one reading of the file for the load and the save.
        std::unique_ptr<brisko::StringList> table;
        std::vector<std::string> names;
        brisko::IniDocument read = brisko::IniFile(path).ReadDocument();
        brisko::LoadProfiles(read, table, names);
        // Change one profile so that every save really writes.
        table->PutLine(0, "Profile 1={Person " + std::to_string(++round % 2) + "},{},{},{}");
        brisko::SaveProfiles(path, *table, std::move(read));
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(brisko::test::ReadBytes(path).size()));
}

void PlainFloor(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    const std::string temp = dir.File("EUDORA.INI.new");
    brisko::test::WriteBytes(path, SettingsFile(static_cast<int>(state.range(0))));
    std::string buffer;
    for (auto _ : state) {
        const int in = ::open(path.c_str(), O_RDONLY);
        char chunk[65536];
        buffer.clear();
        for (ssize_t n; (n = ::read(in, chunk, sizeof chunk)) > 0;)
            buffer.append(chunk, static_cast<std::size_t>(n));
        ::close(in);
        const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(out, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size()))
            state.SkipWithError("write");
        ::fsync(out);
        ::close(out);
        std::rename(temp.c_str(), path.c_str());
        const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(folder);
        ::close(folder);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}

// A section whose keys all bear one name, as a tool gone wrong may leave it: each repeat
// is loaded as "name (k)" with the next free number.
void LoadRepeatedNames(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    std::string ini = "[Brisko]\r\n";
    for (int i = 0; i < state.range(0); ++i) ini += "Work={" + std::to_string(i) + "},{},{},{}\r\n";
    brisko::test::WriteBytes(path, ini);
    for (auto _ : state) {
        std::unique_ptr<brisko::StringList> table;
        std::vector<std::string> names;
        brisko::LoadProfiles(brisko::IniFile(path), table, names);
        benchmark::DoNotOptimize(names.back());
    }
}

BENCHMARK(LoadRepeatedNames)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Brisko and its floor at the same sizes, so that the report can set them side by side.
void StoreSizes(benchmark::internal::Benchmark* bench) {
    for (const int profiles : {10, 100, 1000, 10000, 100000}) bench->Arg(profiles);
    bench->Unit(benchmark::kMillisecond);
}
BENCHMARK(LoadAndSave)->Apply(StoreSizes);
BENCHMARK(PlainFloor)->Apply(StoreSizes);

// The console's report, then Brisko's CPU time beside the floor's, size by size.
class SideBySide : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // One figure a benchmark: the median of repeated runs, or the one run.
            const bool repeated = run.repetitions > 1;
            if (run.error_occurred || (repeated && run.aggregate_name != "median") ||
                (!repeated && run.run_type != Run::RT_Iteration))
                continue;
            const std::string name = run.run_name.function_name;
            const std::string size = run.run_name.args;
            if (name == "LoadAndSave")
                brisko_[size] = run.GetAdjustedCPUTime();
            else if (name == "PlainFloor")
                floor_[size] = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%10s %14s %14s %8s\n", "profiles", "Brisko CPU ms", "floor CPU ms", "ratio");
        for (const auto& [size, brisko] : brisko_) {
            const auto floor = floor_.find(size);
            if (floor == floor_.end())
                continue;
            std::printf("%10s %14.3f %14.3f %7.2fx\n", size.c_str(), brisko, floor->second,
                        brisko / floor->second);
        }
    }

private:
    std::map<std::string, double> brisko_, floor_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5",
                interleave = "--benchmark_enable_random_interleaving=true",
                aggregates = "--benchmark_report_aggregates_only=true";
    if (argc == 1)
        args.insert(args.end(), {repetitions.data(), interleave.data(), aggregates.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    SideBySide reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
