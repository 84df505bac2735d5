#include <cstdlib>

#include "base/environment.h"
#include "base/wide_text.h"

namespace brisko {

// The wide environment: the narrow one is in the ANSI code page, which cannot hold every
// user's name in a profile folder.
std::string EnvironmentValue(const char* name) {
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wideName.c_str());
    return value ? Utf8FromWide(value) : std::string();
}

}  // namespace brisko
