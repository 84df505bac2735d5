#pragma once

#include <string>
#include <vector>

#include "base/brisko_error.h"

namespace brisko {

// What the command line asks for. Words that start with "-" before the first path are
// options, "--" ends them; the words after them are the paths, as they have always been.
struct Options {
    enum class Action {
        Window,   // the window, on the paths
        Help,     // -h, --help
        Version,  // --version
        List,     // --list
        Use,      // --use NAME
        Run,      // --run NAME
        Capture,  // --capture [NAME]
        Rename,   // --rename OLD NEW
        Delete,   // --delete NAME
        Paths,    // --paths: the three paths a start would use, and whence
    };
    Action action = Action::Window;
    std::string profile;  // the NAME of --use, --run, --capture, --delete; OLD of --rename
    std::string newName;  // NEW of --rename
    std::vector<std::string> paths;
};

// A command line that makes no sense: an unknown option, one without its NAME, two
// actions at once.
class UsageError : public BriskoError {
public:
    using BriskoError::BriskoError;
};

Options ParseOptions(const std::vector<std::string>& arguments);

// What --help shows.
std::string UsageText();

}  // namespace brisko
