#include "startup/options.h"

#include "startup/command_line.h"

namespace brisko {

namespace {

using Action = Options::Action;

struct Named {
    const char* word;
    Action action;
    bool takesName;
};

constexpr Named kOptions[] = {
    {"-h", Action::Help, false},           {"--help", Action::Help, false},
    {"--version", Action::Version, false}, {"--list", Action::List, false},
    {"--use", Action::Use, true},          {"--run", Action::Run, true},
    {"--paths", Action::Paths, false},
};

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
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
        if (!named || (eq != std::string::npos && !named->takesName))
            throw UsageError(Message("unknown option ").Path(word));
        if (options.action != Action::Window && options.action != named->action &&
            named->action != Action::Help && options.action != Action::Help)
            throw UsageError(Message("only one of --list, --use and --run at a time"));
        if (named->takesName) {
            if (eq != std::string::npos)
                options.profile = word.substr(eq + 1);
            else if (i + 1 < arguments.size())
                options.profile = arguments[++i];
            else
                throw UsageError(Message(option).Text(" needs the NAME of a profile"));
            if (options.profile.empty())
                throw UsageError(Message(option).Text(" needs the NAME of a profile"));
        }
        if (options.action != Action::Help)
            options.action = named->action;
    }
    // Among the paths an empty word counts for nothing, and the ones after it move up.
    options.paths = ProgramArguments(std::vector<std::string>(
        arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end()));
    return options;
}

std::string UsageText() {
    return "Usage: brisko [OPTION]... [EUDORA.EXE [EUDORA.INI [MAILDIR]]]\n"
           "Keeps sender identities (profiles) for the Eudora mail client and switches the\n"
           "client between them.\n"
           "\n"
           "One path names the client's EUDORA.EXE, whose folder holds EUDORA.INI and the\n"
           "mail; a second names the settings file, a third the mail folder. Without paths:\n"
           "Brisko's own folder when it holds EUDORA.EXE (in any letter case), else the\n"
           "paths of the last good start (~/.config/brisko/last-start), else, in the\n"
           "window only, the client found in the user's Wine prefixes or chosen by hand.\n"
           "No EUDORA.INI beside the client: where the client keeps it (EUDORA, then the\n"
           "user's data folder Qualcomm/Eudora in AppData/Roaming), its folder the mail's.\n"
           "A Windows EUDORA.EXE runs through Wine (WINE), in the Wine prefix it lies in\n"
           "(else WINEPREFIX).\n"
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
           "      --paths     show the three paths a start would use and where each came\n"
           "                  from, changing nothing\n"
           "      --          end the options, so that a path may start with \"-\"\n"
           "\n"
           "The profiles are kept in the client's settings file itself, in its section\n"
           "[Brisko].\n"
           "\n"
           "Exit status:\n"
           "  0    all went well (the window was closed)\n"
           "  1    a path is missing, no display for the window, the settings file or\n"
           "       standard output cannot be read or written, another Brisko kept\n"
           "       the settings file for 30 seconds without finishing, or the Brisko\n"
           "       window open on it did not answer within 5 seconds\n"
           "  2    a command line it cannot follow, or a profile that is not there\n"
           "  126  --run: the mail client was found but cannot be started\n"
           "  127  --run: the mail client (or Wine) is not there\n"
           "  --run ends with the mail client's own exit status once it has run.\n";
}

}  // namespace brisko
