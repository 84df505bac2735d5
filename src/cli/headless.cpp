#include "cli/headless.h"

#include "cli/terminal_message.h"
#include "cli/terminal_text.h"
#include "launcher/client_process.h"
#include "profiles/file_store.h"
#include "profiles/ini_errors.h"
#include "profiles/profile_store.h"
#include "profiles/profile_value.h"
#include "startup/instance_channel.h"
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

// The profile the client's settings hold, all four values alike; the last of several.
int CurrentProfile(const StringList& table, const StringList& identity) {
    int current = -1;
    for (int i = 0; i < table.LineCount(); ++i) {
        const std::string value = table.ValueOf(table.NameAt(i));
        bool same = true;
        for (int field = 1; field <= 4; ++field)
            same = same && ProfileField(field, value) == identity.ValueOf(kIdentityKeys[field - 1]);
        if (same)
            current = i;
    }
    return current;
}

void List(const StringList& table, const StringList& identity, std::ostream& out) {
    const int current = CurrentProfile(table, identity);
    for (int i = 0; i < table.LineCount(); ++i) {
        const std::string name = table.NameAt(i);
        const std::string value = table.ValueOf(name);
        out << (i == current ? "*" : "") << ForTerminal(name);
        for (int field = 1; field <= 3; ++field) out << '\t' << ForTerminal(ProfileField(field, value));
        out << '\n';
    }
}

}  // namespace

int RunWithoutWindow(const Options& options, const StartInput& input, std::ostream& out,
                     std::ostream& err) {
    using Action = Options::Action;
    if (options.action == Action::Help) {
        out << UsageText();
        return 0;
    }
    if (options.action == Action::Version) {
        out << "brisko " << BRISKO_VERSION << "\n";
        return 0;
    }
    Session session;
    session.paths = ResolveStart(StartInput{input.ownExecutable, options.paths});
    if (!CheckStartPaths(session.paths, NativePathFlavour(),
                         [&](const Message& m) { Say(err, TerminalText(m)); }))
        return 1;
    const std::string& ini = session.paths.clientIniPath;
    try {
        const IniDocument doc = ReadSettings(ini);
        std::vector<std::string> names;
        LoadProfiles(doc, session.profileTable, names);
        const StringList& table = *session.profileTable;
        if (options.action == Action::List) {
            StringList identity;
            ListPairs(doc, kClientSettings, identity);
            List(table, identity, out);
            return 0;
        }
        const std::optional<std::string> wanted = FromTerminal(options.profile);
        const int index = wanted ? table.IndexOfName(*wanted) : -1;
        if (index < 0) {
            std::string known;
            for (const std::string& name : names) known += (known.empty() ? "" : ", ") + ForTerminal(name);
            Say(err, "no profile named \"" + options.profile + "\" in " + ini +
                         "; profiles: " + (known.empty() ? "none" : known));
            return 2;
        }
        // A window open on the file applies it itself, so that both show the same at once.
        const auto kind = options.action == Action::Use ? HandOverRequest::Kind::Use
                                                        : HandOverRequest::Kind::Run;
        if (const std::optional<HandOverAnswer> answer = HandOver(ini, {kind, *wanted, {}})) {
            if (!answer->message.Pieces().empty())
                Say(err, TerminalText(answer->message));
            return answer->status;
        }
        ApplyProfile(session, index);
        if (options.action == Action::Use)
            return 0;
        // As the run button does: the settings file as the argument, in the mail folder.
        ClientLauncher launcher;
        ClientProcessInfo client;
        launcher.Start(MakeClientCommand(session.paths.clientExePath, ini, session.paths.mailDir),
                       client);
        return static_cast<int>(launcher.WaitForEnd(client).exitCode);
    } catch (const BriskoError& e) {
        Say(err, TerminalText(e.message()));
        return 1;
    }
}

}  // namespace brisko
