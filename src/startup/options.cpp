#include "startup/options.h"

#include "base/close_names.h"
#include "base/name_compare.h"
#include "startup/command_line.h"
#include "startup/usage_system.h"

namespace brisko {

namespace {

using Action = Options::Action;

enum class Takes { Nothing, Name, OptionalName, TwoNames };

struct Named {
    const char* word;
    Action action;
    Takes takes;
};

constexpr Named kOptions[] = {
    {"-h", Action::Help, Takes::Nothing},
    {"--help", Action::Help, Takes::Nothing},
    {"--version", Action::Version, Takes::Nothing},
    {"--list", Action::List, Takes::Nothing},
    {"--use", Action::Use, Takes::Name},
    {"--run", Action::Run, Takes::Name},
    {"--capture", Action::Capture, Takes::OptionalName},
    {"--rename", Action::Rename, Takes::TwoNames},
    {"--delete", Action::Delete, Takes::Name},
    {"--paths", Action::Paths, Takes::Nothing},
};

// Whether the word after --capture is a path rather than its NAME: what names a file
// here holds a separator or ends in the client's ".exe" or ".ini".
bool LooksLikePath(const std::string& word) {
    if (word.find('/') != std::string::npos || word.find('\\') != std::string::npos)
        return true;
    if (word.size() < 4)
        return false;
    const std::string_view end = std::string_view(word).substr(word.size() - 4);
    return SameName(end, ".exe") || SameName(end, ".ini");
}

UsageError UnknownOption(const std::string& word, const std::string& option) {
    std::vector<std::string> words;
    for (const Named& n : kOptions)
        if (std::string_view(n.word).size() > 2)
            words.emplace_back(n.word);
    const std::vector<std::string> close = CloseNames(option, words);
    Message message = Message("unknown option ").Path(word);
    if (!close.empty())
        message.Text("; did you mean " + close.front() + "?");
    return UsageError(message);
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    const char* given = nullptr;  // the option word of the action
    std::size_t i = 0;
    for (; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--") {
            ++i;
            break;
        }
        if (word.empty())
            continue;  // as an empty word before the first path always was
        if (word.size() < 2 || word.front() != '-')
            break;  // the first path
        // "--use=NAME" as well as "--use NAME".
        const std::size_t eq = word.find('=');
        const std::string option = word.substr(0, eq);
        const Named* named = nullptr;
        for (const Named& n : kOptions)
            if (option == n.word)
                named = &n;
        if (!named)
            throw UnknownOption(word, option);
        if (eq != std::string::npos && named->takes == Takes::Nothing)
            throw UsageError(Message("unknown option ").Path(word));
        if (options.action != Action::Window && options.action != named->action &&
            named->action != Action::Help && options.action != Action::Help)
            throw UsageError(
                Message(given).Text(" and ").Text(named->word).Text(" cannot be given together"));
        const auto needs = [&](const char* what) { return UsageError(Message(option).Text(what)); };
        switch (named->takes) {
            case Takes::Nothing:
                break;
            case Takes::Name:
            case Takes::TwoNames:
                if (eq != std::string::npos)
                    options.profile = word.substr(eq + 1);
                else if (i + 1 < arguments.size())
                    options.profile = arguments[++i];
                else
                    options.profile.clear();
                if (options.profile.empty())
                    throw needs(named->takes == Takes::Name ? " needs the NAME of a profile"
                                                            : " needs the OLD and the NEW name");
                if (named->takes == Takes::TwoNames) {
                    if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                        throw needs(" needs the OLD and the NEW name");
                    options.newName = arguments[++i];
                }
                break;
            case Takes::OptionalName:
                if (eq != std::string::npos) {
                    options.profile = word.substr(eq + 1);
                    if (options.profile.empty())
                        throw needs("= needs the NAME of a profile");
                } else if (i + 1 < arguments.size() && !arguments[i + 1].empty() &&
                           arguments[i + 1].front() != '-' && !LooksLikePath(arguments[i + 1])) {
                    options.profile = arguments[++i];
                }
                break;
        }
        if (options.action != Action::Help) {
            options.action = named->action;
            given = named->word;
        }
    }
    // Among the paths an empty word counts for nothing, and the ones after it move up.
    options.paths = ProgramArguments(std::vector<std::string>(
        arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end()));
    return options;
}

std::string UsageText() {
    const SystemUsage& system = UsageOnThisSystem();
    return "Usage: brisko [OPTION]... [EUDORA.EXE [EUDORA.INI [MAILDIR]]]\n"
           "Keeps sender identities (profiles) for the Eudora mail client and switches the\n"
           "client between them.\n"
           "\n"
           "One path names the client's EUDORA.EXE, whose folder holds EUDORA.INI and the\n"
           "mail; a second names the settings file, a third the mail folder. Without paths:\n"
           "Brisko's own folder when it holds EUDORA.EXE (in any letter case), else the\n" +
           std::string(system.rememberedPaths) +
           "\n"
           "Options:\n"
           "  -h, --help      show this text and end\n"
           "      --version   show Brisko's version and licence and end\n"
           "      --list      list the profiles, one a line: a mark (\"* \" for the one the\n"
           "                  client's settings hold, else two blanks), then the name,\n"
           "                  real name, POP account and return address, tab-separated;\n"
           "                  control characters escaped as \\t, \\033, \\\\\n"
           "      --use NAME  make profile NAME the client's identity, without a window\n"
           "      --run NAME  the same, then start the mail client and wait for it\n"
           "      --capture [NAME]  store the client's identity as a new profile, named\n"
           "                  NAME or \"Profile N\"; a profile that holds it already is\n"
           "                  updated from the client instead (as the tools button does).\n"
           "                  A NAME that looks like a path (a \"/\", \"\\\", \".exe\" or\n"
           "                  \".ini\") is given as --capture=NAME\n"
           "      --rename OLD NEW  give profile OLD the name NEW\n"
           "      --delete NAME  delete profile NAME; when the client's settings hold its\n"
           "                  identity, the next profile (else the one before) is put\n"
           "                  in its place\n"
           "      --paths     show the three paths a start would use and where each came\n"
           "                  from, changing nothing\n"
           "      --          end the options, so that a path may start with \"-\"\n"
           "\n"
           "The profiles are kept in the client's settings file itself, in its section\n"
           "[Brisko]. A name cannot hold \"=\", \",\", \"{\" or \"}\", nor start with \"[\" or\n"
           "\";\"; two profiles cannot have names that differ in letter case only. A\n"
           "Brisko window open on the settings file carries out --use, --run, --capture,\n"
           "--rename and --delete itself.\n"
           "\n"
           "Exit status:\n"
           "  0    all went well (the window was closed)\n"
           "  1    a path is missing, " +
           system.noWindow +
           ", the settings file or\n"
           "       standard output cannot be read or written, another Brisko kept\n"
           "       the settings file for 30 seconds without finishing, or the Brisko\n"
           "       window open on it did not answer within 5 seconds\n"
           "  2    a command line it cannot follow, a profile that is not there, or a\n"
           "       name that a profile cannot have\n"
           "  126  --run: the mail client was found but cannot be started\n"
           "  127  --run: " +
           system.clientMissing +
           "\n"
           "  --run ends with the mail client's own exit status once it has run.\n";
}

}  // namespace brisko
