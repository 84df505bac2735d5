// LoadProfiles + SaveProfiles, as one capture makes them, on a settings file with 300 keys of the client's own beside
// the profile section, for 10 to 10,000 profiles; and, as the floor, reading the same file,
// writing its bytes to a new file, flushing it and renaming it into place with plain calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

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
BENCHMARK(LoadAndSave)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainFloor)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
