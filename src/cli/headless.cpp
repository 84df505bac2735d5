#include "cli/headless.h"

#include <cerrno>
#include <cstring>

#include "cli/paths_report.h"
#include "cli/terminal_escape.h"
#include "cli/terminal_message.h"
#include "cli/terminal_text.h"
#include "cli/turn_wait_notice.h"
#include "launcher/client_paths.h"
#include "launcher/client_process.h"
#include "launcher/client_running.h"
#include "launcher/launch_error.h"
#include "profiles/ini_errors.h"
#include "profiles/profile_store.h"
#include "profiles/profile_value.h"
#include "startup/client_search.h"
#include "startup/command_line.h"
#include "startup/console.h"
#include "startup/file_probe.h"
#include "startup/instance_channel.h"
#include "startup/remembered_paths.h"
#include "startup/startup_checks.h"
#include "storage/file_store.h"
#include "sync/client_run.h"
#include "sync/profile_commands.h"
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
    if (content.status == FileContent::Status::BeingWritten)
        throw IniBusyError(path);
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

// --help: the usage text.
int PrintUsage(std::ostream& out, std::ostream& err) {
    out << UsageText();
    return Finish(out, err);
}

// --version: the version and the licence, as GNU programs give them.
int PrintVersion(std::ostream& out, std::ostream& err) {
    out << "brisko " << BRISKO_VERSION << "\n"
        << "License: MIT <https://opensource.org/license/mit>\n"
        << BRISKO_QT_NOTICE
        << "This is free software: you are free to change and redistribute it.\n"
        << "There is NO WARRANTY, to the extent permitted by law.\n";
    return Finish(out, err);
}

const char* OptionOf(Options::Action action) {
    switch (action) {
        case Options::Action::Run:
            return "--run";
        case Options::Action::Capture:
            return "--capture";
        case Options::Action::Rename:
            return "--rename";
        case Options::Action::Delete:
            return "--delete";
        default:
            return "--use";
    }
}

// Whether the names of the command line are text that can name a profile; says why not.
bool NameIsText(const Options& options, std::ostream& err) {
    if (options.action == Options::Action::List)
        return true;
    for (const std::string* name : {&options.profile, &options.newName}) {
        if (!IsTerminalText(*name)) {
            Say(err, std::string(OptionOf(options.action)) + " NAME \"" + Shown(*name) +
                         "\" is not UTF-8 text");
            return false;
        }
    }
    return true;
}

bool ManagesProfiles(Options::Action action) {
    return action == Options::Action::Capture || action == Options::Action::Rename ||
           action == Options::Action::Delete;
}

// --capture, --rename and --delete: by a window open on the file, which shows the change
// at once, else here, by the same rules.
int ManageProfiles(const Options& options, Session& session, std::ostream& err) {
    const std::string& ini = session.paths.clientIniPath;
    const bool capture = options.action == Options::Action::Capture;
    const std::optional<std::string> name = FromTerminal(options.profile);
    const std::optional<std::string> newName = FromTerminal(options.newName);
    if (!newName || (capture && !name)) {
        // A name for a profile that the settings file cannot hold (its code page lacks a
        // character): refused as the name box refuses what a name cannot hold.
        Say(err, std::string(OptionOf(options.action)) + " NAME \"" +
                     Shown(newName ? options.profile : options.newName) +
                     "\" holds a character that the settings file cannot hold");
        return 2;
    }
    if (!name) {
        // No profile can have it.
        Say(err, "no profile named \"" + Shown(options.profile) + "\" in " + ini);
        return 2;
    }
    HandOverRequest request;
    request.kind = capture                                     ? HandOverRequest::Kind::Capture
                   : options.action == Options::Action::Rename ? HandOverRequest::Kind::Rename
                                                               : HandOverRequest::Kind::Delete;
    request.profile = *name;
    request.newName = *newName;
    if (const std::optional<HandOverAnswer> answer = HandOver(ini, request)) {
        if (!answer->message.Pieces().empty())
            Say(err, TerminalText(answer->message));
        return answer->status;
    }
    // No window: the whole change in one turn on the file; what taking it put right first.
    const auto turn = session.SettingsTurn();
    if (const std::optional<Message> notice = session.settingsLock.TakeNotice())
        Say(err, TerminalText(*notice));
    const CommandResult result = CarryOut(
        session, CommandOf(request), [&] { return ClientIsRunning(session.paths.clientExePath); });
    if (!result.message.Pieces().empty())
        Say(err, TerminalText(result.message));
    return result.status;
}

// --paths: what a start on these arguments would use. Where nothing names a client, what
// the window would take: the one client its search finds (Wine prefixes, program folders;
// about several it would ask).
int ShowPaths(const StartInput& input, const Options& options, std::ostream& out,
              std::ostream& err) {
    const std::string config = ConfigFolder();
    ResolvedStart start = ResolveStartIn(StartInput{input.ownExecutable, options.paths}, config);
    if (!start.clientKnown) {
        const std::vector<std::string> found = FindClients(ClientSearch::FromEnvironment());
        if (found.size() == 1) {
            start = ResolveStartIn(StartInput{input.ownExecutable, {found.front()}}, config);
            start.clientOrigin = PathOrigin::Found;
        }
    }
    const int shown = ShowStartPaths(start, out);
    return Finish(out, err) != 0 ? 1 : shown;
}

// The paths to work with, resolved from the command line and what the last good start
// left, and checked as a start of the window checks them; remembered for the next start
// unless the run only lists. Nothing when they will do, else the exit status.
std::optional<int> SetUpPaths(const Options& options, const StartInput& input, Session& session,
                              std::ostream& err) {
    const bool run = options.action == Options::Action::Run;
    const std::string config = ConfigFolder();
    const ResolvedStart start =
        ResolveStartIn(StartInput{input.ownExecutable, options.paths}, config);
    session.paths = start.paths;
    const auto report = [&](const Message& m) { Say(err, TerminalText(m)); };
    if (const std::optional<Message> misplaced = SettingsFileAsClient(session.paths)) {
        report(*misplaced);
        return 2;
    }
    if (!CheckStartPaths(session.paths, NativePathFlavour(), report, start.settingsLooked))
        // A client named (or remembered) that is not there cannot be run: told apart from
        // what the client says. With no client to go by, it is a start without its paths.
        return run && start.clientKnown && !FileExists(session.paths.clientExePath) ? 127 : 1;
    if (!CheckClientPaths(session.paths, report))
        return 1;
    if (ErrorsGoToTerminal())
        SayWhichSettings(start, err);
    if (options.action != Options::Action::List)  // a list writes nothing
        RememberPaths(config, session.paths);
    return std::nullopt;
}

// The settings file read under a turn the caller holds; what taking the turn put right is
// told first.
IniDocument ReadProfiles(Session& session, std::ostream& err) {
    if (const std::optional<Message> notice = session.settingsLock.TakeNotice())
        Say(err, TerminalText(*notice));
    return ReadSettings(session.paths.clientIniPath);
}

// The value of the profile that NAME names, or nothing once the profiles there are are
// told. One name is looked up where it stands; only where that cannot tell are the
// profiles loaded into the session.
std::optional<std::string> FindNamedProfile(const Options& options,
                                            const std::optional<std::string>& wanted,
                                            const IniDocument& doc, Session& session,
                                            std::ostream& err) {
    if (wanted)
        if (std::optional<std::string> value = FindProfileValue(doc, *wanted))
            return value;
    LoadProfiles(doc, session.profileTable);
    const StringList& table = *session.profileTable;
    const int index = wanted ? table.IndexOfName(*wanted) : -1;
    if (index >= 0)
        return table.ValueOf(table.NameAt(index));
    const std::string& ini = session.paths.clientIniPath;
    std::string known;
    for (const std::string& name : table.Names())
        known += (known.empty() ? "" : ", ") + ForTerminal(name);
    std::string meant;
    if (const std::optional<std::string> close =
            wanted ? MeantProfile(table, *wanted) : std::nullopt)
        meant = " (did you mean \"" + ForTerminal(*close) + "\"?)";
    Say(err, "no profile named \"" + Shown(options.profile) + "\" in " + ini + meant +
                 "; profiles: " + (known.empty() ? "none" : known));
    return std::nullopt;
}

// A window open on the file carries out --use or --run itself, so that both show the
// same at once: its exit status, or nothing when no window is open.
std::optional<int> HandOverToWindow(const Options& options, const std::string& wanted,
                                    const std::string& ini, std::ostream& err) {
    const auto kind = options.action == Options::Action::Use ? HandOverRequest::Kind::Use
                                                             : HandOverRequest::Kind::Run;
    const std::optional<HandOverAnswer> answer = HandOver(ini, {kind, wanted, {}});
    if (!answer)
        return std::nullopt;
    if (!answer->message.Pieces().empty())
        Say(err, TerminalText(answer->message));
    return answer->status;
}

// As the run button does: the client's command with the settings file as its argument,
// in the mail folder.
ClientCommand RunCommand(const StartPaths& paths) {
    return MakeClientCommand(paths.clientExePath, paths.clientIniPath, paths.mailDir);
}

// The client started; its exit status once it has ended.
int RunClient(const ClientCommand& command) {
    ClientLauncher launcher;
    ClientProcessInfo client;
    launcher.Start(command, client);
    return static_cast<int>(launcher.WaitForEnd(client).exitCode);
}

// --list, --use and --run on the settings file.
int WorkOnSettings(const Options& options, Session& session, std::ostream& out, std::ostream& err) {
    if (ManagesProfiles(options.action))
        return ManageProfiles(options, session, err);
    const std::string& ini = session.paths.clientIniPath;
    // No other Brisko changes the file from this reading to our change of it. A list
    // changes nothing: it needs the turn only to undo a write that was cut short.
    std::optional<SettingsLock::Turn> turn;
    if (options.action != Options::Action::List || MayHoldUnfinishedWrite(ini))
        turn.emplace(session.SettingsTurn());
    IniDocument doc = ReadProfiles(session, err);
    if (options.action == Options::Action::List) {
        LoadProfiles(doc, session.profileTable);
        List(*session.profileTable, ReadIdentity(doc), out);
        return Finish(out, err);
    }
    const std::optional<std::string> wanted = FromTerminal(options.profile);
    const std::optional<std::string> value = FindNamedProfile(options, wanted, doc, session, err);
    if (!value)
        return 2;
    // The client keeps its settings in memory while it runs and writes them back: an
    // identity written now would not take effect, and could be written over.
    if (ClientIsRunning(session.paths.clientExePath)) {
        Say(err, TerminalText(ClientRunsMessage(session.paths.clientExePath)));
        return 1;
    }
    // The window takes its own turn on the file for the hand-over: ours ends first.
    turn.reset();
    if (const std::optional<int> status = HandOverToWindow(options, *wanted, ini, err))
        return *status;
    // A client that cannot be started (no Wine, say) is said before the identity is
    // written: a failed --run changes nothing.
    std::optional<ClientCommand> command;
    if (options.action == Options::Action::Run)
        command = RunCommand(session.paths);
    // No window: a change another program made meanwhile is seen by the change itself.
    turn.emplace(session.SettingsTurn());
    ApplyProfileValue(session, *value, std::move(doc));
    turn.reset();  // the client may run for hours: others need not wait for it
    if (!command)
        return 0;
    return RunClient(*command);
}

// What `work` runs into, said, as an exit status: 127 for a client that is not there and
// 126 for one that is but cannot be run (as env and timeout end), else 1.
template <typename Work>
int SayingFailures(const std::string& ini, std::ostream& err, Work work) {
    try {
        return work();
    } catch (const LaunchError& e) {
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
    if (options.action == Options::Action::Help)
        return PrintUsage(out, err);
    if (options.action == Options::Action::Version)
        return PrintVersion(out, err);
    if (options.action == Options::Action::Paths)
        return ShowPaths(input, options, out, err);
    if (!NameIsText(options, err))
        return 2;
    TurnWaitNotice waitNotice(err);
    Session session;
    session.settingsLock.SetWaiter(&waitNotice);
    if (const std::optional<int> refused = SetUpPaths(options, input, session, err))
        return *refused;
    return SayingFailures(session.paths.clientIniPath, err,
                          [&] { return WorkOnSettings(options, session, out, err); });
}

}  // namespace brisko
