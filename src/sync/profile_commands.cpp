/*
 * Carries out capture, rename and delete without a window, and turns each outcome into an exit
 * status and a message. CarryOut passes a capture on to Captured; for the other two it reads the
 * file, finds the profile by name and then makes the change. Refusals come back as results with
 * status 2, or 1 where the running client stands in the way, while other errors pass through to
 * the caller.
 */
#include "sync/profile_commands.h"

#include "base/close_names.h"
#include "base/name_compare.h"
#include "profiles/ini_file.h"
#include "profiles/profile_store.h"
#include "sync/client_run.h"
#include "sync/profile_edit.h"
#include "sync/profile_sync.h"

namespace brisko {

namespace {

// The command line has no list to show: the capture's view takes nothing.
class NoView : public ProfileView {
public:
    void SetProfileNames(const std::vector<std::string_view>&) override {}
    void AppendProfileName(const std::string&) override {}
    void SelectProfile(int) override {}
    void ShowDetails(const ProfileDetails&) override {}
};

Message Quoted(std::string_view before, const std::string& name) {
    return Message(before).Text("\"").Name(name).Text("\"");
}

CommandResult Refused(const BriskoError& e) {
    return {2, e.message()};
}

CommandResult Captured(Session& session, const ProfileCommand& command) {
    NoView view;
    // Only a RenameRefusal becomes an answer here; whatever else Capture throws goes on to the
    // caller.
    try {
        const CaptureOutcome outcome = Capture(session, CaptureTrigger::Button, view, command.name);
        const std::string name = session.profileTable->NameAt(outcome.index);
        if (outcome.added)
            return {0, Quoted("the client's identity is stored as profile ", name)};
        Message said = Quoted("profile ", name).Text(" holds the client's identity: updated it");
        // Capture may have updated a profile whose name is not the one asked for, and the message
        // then says so.
        if (!command.name.empty() && !SameName(command.name, name))
            said.Text(", under its own name");
        return {0, said};
    } catch (const RenameRefusal& e) {
        return Refused(e);
    }
}

}  // namespace

ProfileCommand CommandOf(const HandOverRequest& request) {
    ProfileCommand command;
    // Every kind but Capture and Rename becomes Delete, so a Run request has to be dealt with
    // before this is called.
    command.kind = request.kind == HandOverRequest::Kind::Capture  ? ProfileCommand::Kind::Capture
                   : request.kind == HandOverRequest::Kind::Rename ? ProfileCommand::Kind::Rename
                                                                   : ProfileCommand::Kind::Delete;
    command.name = request.profile;
    command.newName = request.newName;
    return command;
}

std::optional<std::string> MeantProfile(const StringList& table, const std::string& name) {
    const std::vector<std::string> close = CloseNames(name, table.Names());
    if (close.empty())
        return std::nullopt;
    return close.front();
}

Message NoProfileNamed(const StringList& table, const std::string& name, const std::string& path) {
    Message said = Quoted("no profile named ", name).Text(" in ").Path(path);
    // With "work" as the closest name, the message ends in (did you mean "work"?).
    if (const std::optional<std::string> meant = MeantProfile(table, name))
        said.Append(Quoted(" (did you mean ", *meant)).Text("?)");
    return said;
}

CommandResult CarryOut(Session& session, const ProfileCommand& command,
                       const std::function<bool()>& clientRuns, WhileClientRuns whileClientRuns) {
    if (command.kind == ProfileCommand::Kind::Capture)
        return Captured(session, command);
    const std::string& path = session.paths.clientIniPath;
    // Held until the function returns, so that reading the file and changing it fall within one
    // turn. A capture has left before this point.
    const auto turn = session.SettingsTurn();
    const IniDocument doc = IniFile(path).ReadDocument();
    // The session's table is replaced even when the name then turns out not to be there.
    LoadProfiles(doc, session.profileTable);
    const StringList& table = *session.profileTable;
    const int index = table.IndexOfName(command.name);
    if (index < 0)
        return {2, NoProfileNamed(table, command.name, path)};
    const std::string name = table.NameAt(index);
    if (command.kind == ProfileCommand::Kind::Rename) {
        std::string newName;
        // The new name is checked before anything is written, so a refusal leaves the file as it
        // was.
        try {
            newName = CheckedProfileName(table, index, command.newName);
        } catch (const RenameRefusal& e) {
            return Refused(e);
        }
        RenameProfile(session, index, newName);
        return {};
    }
    const DeleteEffect effect = EffectOfDelete(table, ReadIdentity(doc), index);
    // Like `name`, copied out before DeleteProfile, because the messages need both names after the
    // deletion. It is empty when no profile is left to take over.
    const std::string replacement = effect.replacement >= 0 ? table.NameAt(effect.replacement) : "";
    // The client is asked about last, and only when the deletion would hand its identity to
    // another profile; an empty `clientRuns` counts as not running.
    const bool waits = effect.inUse && !replacement.empty() && clientRuns && clientRuns();
    if (waits && whileClientRuns == WhileClientRuns::ChangeNothing)
        return {1, ClientRunsMessage(session.paths.clientExePath)};
    // While the client runs, the deletion gets a default effect in place of the one worked out,
    // and the replacement is kept in pendingProfile below, for ApplyPendingProfile to write once
    // the client has ended.
    DeleteProfile(session, index, waits ? DeleteEffect{} : effect);
    if (!effect.inUse)
        return {};
    if (waits) {
        session.pendingProfile = replacement;
        return {0, Quoted("profile ", replacement)
                       .Append(Quoted(
                           " becomes the client's identity when it ends, in the place of ", name))};
    }
    // From here on the profile was in use and nothing waits: either a replacement took over, or
    // there was none to take.
    if (!replacement.empty())
        return {0, Quoted("profile ", replacement)
                       .Append(Quoted(" is now the client's identity, in the place of ", name))};
    return {0, Quoted("profile ", name)
                   .Text(" was the last one: the client keeps its identity, and the next start "
                         "of Brisko stores it again")};
}

}  // namespace brisko
