/*
 * Decides whether a text can name a profile, and words the message when it cannot. The rules for
 * INI keys are asked first; what they let through, or find fault with inside the name, then goes
 * character by character through IsProfileNameCharacter.
 */
#include "profiles/profile_name.h"

#include "profiles/ini_document.h"

namespace brisko {

bool IsProfileNameCharacter(char c) {
    switch (c) {
        case '=':
        case ',':
        case '{':
        case '}':
        case '\t':
        case '\r':
        case '\n':
        case '\0':
            return false;
        default:
            return true;
    }
}

std::optional<Message> FaultOfProfileName(std::string_view name) {
    using Fault = IniDocument::KeyNameFault;
    switch (IniDocument::FaultOfKeyName(name)) {
        case Fault::Empty:
            return Message("A profile needs a name");
        case Fault::BadStart:
            return Message("A profile name cannot start with \"")
                .Name(name.substr(0, 1))
                .Text("\"");
        case Fault::EdgeBlanks:
            return Message("A profile name cannot begin or end with a blank");
        // Left to the loop below, which refuses "=", line breaks and zeros itself.
        case Fault::LineBreakOrZero:
        case Fault::EqualsSign:
        case Fault::None:
            break;
    }
    // The first refused character picks the message: "a,b=c" is reported for its comma, while
    // control characters are described rather than quoted.
    for (const char c : name) {
        if (!IsProfileNameCharacter(c))
            return c == '\r' || c == '\n' || c == '\t' || c == '\0'
                       ? Message(
                             "A profile name cannot hold a tab, a line break or a zero "
                             "character")
                       : Message("A profile name cannot hold \"").Name({&c, 1}).Text("\"");
    }
    return std::nullopt;
}

}  // namespace brisko
