#include "cli/headless.h"

#include <cerrno>
#include <cstring>

#include "cli/terminal_escape.h"
#include "cli/terminal_message.h"
#include "cli/terminal_text.h"
#include "cli/turn_wait_notice.h"
#include "launcher/client_paths.h"
#include "launcher/client_process.h"
#include "launcher/launch_error.h"
#include "profiles/file_store.h"
#include "profiles/ini_errors.h"
#include "profiles/profile_store.h"
#include "profiles/profile_value.h"
#include "startup/command_line.h"
#include "startup/file_probe.h"
#include "startup/instance_channel.h"
#include "startup/remembered_paths.h"
#include "startup/startup_checks.h"
#include "sync/profile_sync.h"
#include "sync/session.h"

namespace brisko {

namespace {

void Say(std::ostream& err, const std::string& text) {
    err << "brisko: " << text << "\n";
}

// The settings file as it is now; one that is there but cannot be read is an error here:
// a list of nothing would say there were no profiles.
IniDocument ReadSettings(const std::string& path) {
    FileContent content = ReadWholeFile(path);
    if (content.status == FileContent::Status::Unreadable)
        throw IniReadError(path, content.error);
    if (content.status != FileContent::Status::Read)
        content.bytes.clear();
    return IniDocument(std::move(content.bytes));
}

// One line a profile: the mark of the one the window would select (the same three-field
// match) as a column of its own, then the name and three fields, tab-separated. Each
// line's value is its own (names are distinct once loaded), not looked up by name.
void List(const StringList& table, const StringList& identity, std::ostream& out) {
    const int current = FindMatchingProfile(table, identity);
    // Written some lines at a time: a stream call a line was most of a long list's time.
    // Each field is escaped straight into the one buffer, read as a view of its value.
    std::string text;
    text.reserve(65536 + 1024);
    const bool distinct = table.NamesAreDistinct();
    for (int i = 0; i < table.LineCount(); ++i) {
        // Read where it stands: no list of every line's name and value first.
        const auto [name, value] = NameAndValueAt(table, i, distinct);
        text += i == current ? "* " : "  ";
        AppendForTerminal(text, name);
        const auto fields = ProfileFieldViews(value);
        for (int field = 0; field < 3; ++field) {
            text += '\t';
            AppendForTerminal(text, fields[field]);
        }
        text += '\n';
        if (text.size() >= 65536) {
            out << text;
            text.clear();
        }
    }
    out << text;
}

// What was typed, fit to be shown: its control characters escaped, and all of its
// bytes beyond ASCII when it is not UTF-8 at all.
std::string Shown(std::string_view typed) {
    const bool text = IsTerminalText(typed);
    std::string shown;
    for (const char c : typed) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80 ? !AppendEscaped(shown, b) : text) {
            shown.push_back(c);
        } else if (b >= 0x80) {
            const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)),
                                  static_cast<char>('0' + ((b >> 3) & 7)),
                                  static_cast<char>('0' + (b & 7))};
            shown.append(octal, sizeof octal);
        }
    }
    return shown;
}

// Standard output must have taken all of it (a full disk, a closed descriptor): a list
// that silently stopped short would pass for the whole one.
int Finish(std::ostream& out, std::ostream& err) {
    errno = 0;
    if (out.flush())
        return 0;
    const int why = errno;
    Say(err, std::string("write error") + (why ? std::string(": ") + std::strerror(why) : ""));
    return 1;
}

}  // namespace

std::optional<Options> ReadOptions(int argc, char* argv[], std::ostream& err) {
    try {
        return ParseOptions(CommandLineArguments(argc, argv));
    } catch (const UsageError& e) {
        err << "brisko: " << TerminalText(e.message()) << "\nTry 'brisko --help' for more.\n";
        return std::nullopt;
    }
}

int RunWithoutWindow(const Options& options, const StartInput& input, std::ostream& out,
                     std::ostream& err) {
    using Action = Options::Action;
    if (options.action == Action::Help) {
        out << UsageText();
        return Finish(out, err);
    }
    if (options.action == Action::Version) {
        out << "brisko " << BRISKO_VERSION << "\n"
            << "License: MIT <https://opensource.org/license/mit>\n"
            << BRISKO_QT_NOTICE
            << "This is free software: you are free to change and redistribute it.\n"
            << "There is NO WARRANTY, to the extent permitted by law.\n";
        return Finish(out, err);
    }
    const bool run = options.action == Action::Run;
    if (!IsTerminalText(options.profile) && options.action != Action::List) {
        Say(err, std::string(run ? "--run" : "--use") + " NAME \"" + Shown(options.profile) +
                     "\" is not UTF-8 text");
        return 2;
    }
    TurnWaitNotice waitNotice(err);
    Session session;
    session.settingsLock.SetWaiter(&waitNotice);
    const std::string config = ConfigFolder();
    const ResolvedStart start =
        ResolveStartIn(StartInput{input.ownExecutable, options.paths}, config);
    session.paths = start.paths;
    const auto report = [&](const Message& m) { Say(err, TerminalText(m)); };
    if (!CheckStartPaths(session.paths, NativePathFlavour(), report))
        // A client named (or remembered) that is not there cannot be run: told apart from
        // what the client says. With no client to go by, it is a start without its paths.
        return run && start.clientKnown && !FileExists(session.paths.clientExePath) ? 127 : 1;
    if (!CheckClientPaths(session.paths, report))
        return 1;
    if (options.action != Action::List)  // a list writes nothing
        RememberPaths(config, session.paths);
    const std::string& ini = session.paths.clientIniPath;
    try {
        // No other Brisko changes the file from this reading to our change of it.
        std::optional<SettingsLock::Turn> turn(session.SettingsTurn());
        if (const std::optional<Message> notice = session.settingsLock.TakeNotice())
            Say(err, TerminalText(*notice));
        IniDocument doc = ReadSettings(ini);
        LoadProfiles(doc, session.profileTable);
        const StringList& table = *session.profileTable;
        if (options.action == Action::List) {
            List(table, ReadIdentity(doc), out);
            return Finish(out, err);
        }
        const std::optional<std::string> wanted = FromTerminal(options.profile);
        const int index = wanted ? table.IndexOfName(*wanted) : -1;
        if (index < 0) {
            std::string known;
            for (int i = 0; i < table.LineCount(); ++i)
                known += (known.empty() ? "" : ", ") + ForTerminal(table.NameAt(i));
            Say(err, "no profile named \"" + Shown(options.profile) + "\" in " + ini +
                         "; profiles: " + (known.empty() ? "none" : known));
            return 2;
        }
        // A window open on the file applies it itself, so that both show the same at once.
        // It takes its own turn on the file for that: ours ends first.
        turn.reset();
        const auto kind =
            options.action == Action::Use ? HandOverRequest::Kind::Use : HandOverRequest::Kind::Run;
        if (const std::optional<HandOverAnswer> answer = HandOver(ini, {kind, *wanted, {}})) {
            if (!answer->message.Pieces().empty())
                Say(err, TerminalText(answer->message));
            return answer->status;
        }
        // No window: a change another program made meanwhile is seen by the change itself.
        turn.emplace(session.SettingsTurn());
        ApplyProfile(session, index, std::move(doc));
        turn.reset();  // the client may run for hours: others need not wait for it
        if (options.action == Action::Use)
            return 0;
        // As the run button does: the settings file as the argument, in the mail folder.
        ClientLauncher launcher;
        ClientProcessInfo client;
        launcher.Start(MakeClientCommand(session.paths.clientExePath, ini, session.paths.mailDir),
                       client);
        return static_cast<int>(launcher.WaitForEnd(client).exitCode);
    } catch (const LaunchError& e) {
        // As env and timeout end: 127 for a program that is not there, 126 for one that is
        // but cannot be run.
        Say(err, TerminalText(e.message()));
        return e.notFound ? 127 : 126;
    } catch (const BriskoError& e) {
        Say(err, TerminalText(e.message()));
        return 1;
    } catch (const std::bad_alloc&) {
        Say(err, TerminalText(IniMemoryError(ini).message()));
        return 1;
    }
}

}  // namespace brisko
