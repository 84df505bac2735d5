// One Brisko operation on a settings file, in a process of its own, for the tests that
// kill a save part way or run several at once. Arguments: "--writer-wait=MS" first for an
// "a" or "b" save that waits that long at most, not the program's 5 s, for another program
// to finish writing the file (for a test that shows what happens once such a wait has been
// given up), then the file, then
//   "a" or "b"   save one of two tables of 2,000 profiles,
//   "add NAME"   load the profiles and save them with one more, as the capture does,
//   "delete NAME" load the profiles and save them without that one, as a deletion does,
//   "open"       start as Brisko does: undo an unfinished write, print its notice,
//   "hold FILE"  take the file's turn, make FILE, and keep the turn until killed.
// Each takes the settings file's turn as the program does, and says "waiting" on its
// errors when it has had to wait for it for a second.
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "profiles/ini_errors.h"
#include "profiles/profile_store.h"
#include "storage/settings_lock.h"

namespace {

struct SayWaiting : brisko::TurnWaiter {
    void WaitStarted(const std::string&) override { std::cerr << "waiting" << std::endl; }
    void WaitEnded() override {}
};

}  // namespace

int main(int argc, char* argv[]) {
    int writerWaitMs = brisko::kWriterWaitMs;
    if (argc > 1 && std::string_view(argv[1]).starts_with("--writer-wait=")) {
        writerWaitMs = std::stoi(argv[1] + std::strlen("--writer-wait="));
        --argc;
        ++argv;
    }
    if (argc < 3)
        return 2;
    const std::string path = argv[1];
    const std::string what = argv[2];
    brisko::SettingsLock lock;
    SayWaiting sayWaiting;
    lock.SetWaiter(&sayWaiting);
    try {
        const auto turn = lock.Take(path);
        if (const auto notice = lock.TakeNotice())
            std::cerr << notice->Bytes() << "\n";
        if (what == "open")
            return 0;
        if (what == "hold" && argc == 4) {
            std::ofstream{argv[3]};
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        }
        if ((what == "add" || what == "delete") && argc == 4) {
            std::unique_ptr<brisko::StringList> table;
            std::vector<std::string_view> names;
            brisko::IniDocument doc = brisko::IniFile(path).ReadDocument();
            brisko::LoadProfiles(doc, table, names);
            const std::string name = argv[3];
            if (what == "add")
                table->AddLine(name + "={" + name + "},{x},{x@y},{}");
            for (int i = table->LineCount() - 1; what == "delete" && i >= 0; --i)
                if (table->NameAt(i) == name)
                    table->DeleteLine(i);
            brisko::SaveProfiles(path, *table, std::move(doc));
            return 0;
        }
        brisko::StringList table;
        const bool a = what == "a";
        for (int i = 0; i < 2000; ++i)
            table.AddLine((a ? "Profile " : "Other ") + std::to_string(i) + "={" + (a ? "A" : "B") +
                          std::to_string(i) + "},{x},{x@y},{" + std::string(a ? 0 : 40, 'q') + "}");
        brisko::SaveProfiles(path, table, writerWaitMs);
    } catch (const brisko::BriskoError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
