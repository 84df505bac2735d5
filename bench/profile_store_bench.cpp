// LoadProfiles + SaveProfiles, as one capture makes them, on a settings file with 300 keys
// of the client's own beside the profile section, for 10 to 100,000 profiles; beside it two
// floors: reading the same file, writing its bytes to a new file, flushing it and renaming
// it into place with plain calls; and the same edit in plain C with every guarantee of
// Brisko's save and the least load there is, each name put into a hash index
// (bench/cli/guarded_edit.c).
//
// Without options it runs each size in processes of its own, one load and save a process,
// Brisko and the guarded floor in turn, 31 rounds, so that fresh memory counts as it does
// for the program; and prints the medians of their CPU time side by side. With options
// (--benchmark_...) it is a Google Benchmark of all three in one process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/guarded_edit.h"
#include "profiles/profile_store.h"
#include "storage/settings_lock.h"
#include "support/temp_dir.h"

extern char** environ;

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

// The new value of profile 1 in round `round`: every save really writes.
std::string NewValue(int round) {
    return "{Person " + std::to_string(round % 2) + "},{},{},{}";
}

// As a capture does it: the file's turn, one reading of the file for the load and the
// save.
void LoadAndSaveOnce(const std::string& path, int round) {
    brisko::SettingsLock lock;
    const auto turn = lock.Take(path);
    std::unique_ptr<brisko::StringList> table;
    std::vector<std::string_view> names;
    brisko::IniDocument read = brisko::IniFile(path).ReadDocument();
    brisko::LoadProfiles(read, table, names);
    table->PutLine(0, "Profile 1=" + NewValue(round));
    brisko::SaveProfiles(path, *table, std::move(read));
}

void GuardedSaveOnce(benchmark::State* state, const std::string& path, int round) {
    if (GuardedSave(path.c_str(), NewValue(round).c_str()) != 0 && state)
        state->SkipWithError("guarded save");
}

void LoadAndSave(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    brisko::test::WriteBytes(path, SettingsFile(static_cast<int>(state.range(0))));
    int round = 0;
    for (auto _ : state) LoadAndSaveOnce(path, ++round);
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

void GuardedFloor(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    brisko::test::WriteBytes(path, SettingsFile(static_cast<int>(state.range(0))));
    int round = 0;
    for (auto _ : state) GuardedSaveOnce(&state, path, ++round);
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
        std::vector<std::string_view> names;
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
BENCHMARK(GuardedFloor)->Apply(StoreSizes);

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
            else if (name == "GuardedFloor")
                guarded_[size] = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%10s %14s %14s %8s %16s %8s\n", "profiles", "Brisko CPU ms", "floor CPU ms",
                    "ratio", "guarded CPU ms", "ratio");
        for (const auto& [size, brisko] : brisko_) {
            const auto floor = floor_.find(size);
            const auto guarded = guarded_.find(size);
            if (floor == floor_.end() || guarded == guarded_.end())
                continue;
            std::printf("%10s %14.3f %14.3f %7.2fx %16.3f %7.2fx\n", size.c_str(), brisko,
                        floor->second, brisko / floor->second, guarded->second,
                        brisko / guarded->second);
        }
    }

private:
    std::map<std::string, double> brisko_, floor_, guarded_;
};

}  // namespace

double CpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// `--once brisko|guarded PATH ROUND`: one load and save in this fresh process; prints its
// CPU time in milliseconds.
int Once(const std::string& what, const std::string& path, int round) {
    const double start = CpuMs();
    if (what == "brisko")
        LoadAndSaveOnce(path, round);
    else
        GuardedSaveOnce(nullptr, path, round);
    std::printf("%.4f\n", CpuMs() - start);
    return 0;
}

// The CPU milliseconds of one `--once` in a process of its own.
double RunOnce(const char* self, const std::string& what, const std::string& path, int round) {
    const std::string out = path + ".figure";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string roundText = std::to_string(round);
    std::vector<char*> args = {const_cast<char*>(self),
                               const_cast<char*>("--once"),
                               const_cast<char*>(what.c_str()),
                               const_cast<char*>(path.c_str()),
                               const_cast<char*>(roundText.c_str()),
                               nullptr};
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawn(&pid, self, &actions, nullptr, args.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s --once %s failed\n", self, what.c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return std::atof(brisko::test::ReadBytes(out).c_str());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each size in fresh processes, Brisko and the guarded floor in turn.
int FreshProcesses(const char* self) {
    constexpr int kRounds = 31;  // a median of fewer moved by a tenth from run to run
    std::printf("%10s %14s %16s %8s   (one load and save a process, medians of %d)\n", "profiles",
                "Brisko CPU ms", "guarded CPU ms", "ratio", kRounds);
    for (const int profiles : {10, 100, 1000, 10000, 100000}) {
        TempDir dir;
        const std::string path = dir.File("EUDORA.INI");
        brisko::test::WriteBytes(path, SettingsFile(profiles));
        std::vector<double> brisko, guarded;
        for (int round = 0; round < kRounds; ++round) {
            brisko.push_back(RunOnce(self, "brisko", path, 2 * round));
            guarded.push_back(RunOnce(self, "guarded", path, 2 * round + 1));
        }
        const double b = Median(brisko), g = Median(guarded);
        std::printf("%10d %14.3f %16.3f %7.2fx\n", profiles, b, g, b / g);
        std::fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--once") == 0)
        return Once(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 1)
        return FreshProcesses("/proc/self/exe");
    std::vector<char*> args(argv, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    SideBySide reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
