#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "window_loader.h"

namespace brisko {

namespace {

// Where the window's module lies, relative to the real program (not a link to it):
// BRISKO_WINDOW_MODULE is that relative path, the same in the build and installed.
std::string ModulePath() {
    char program[PATH_MAX];
    if (!::realpath("/proc/self/exe", program))
        return {};
    std::string path = program;
    path.resize(path.rfind('/') + 1);
    return path + BRISKO_WINDOW_MODULE;
}

// The window's module. Never closed: Qt's own libraries and plugins cannot be unloaded
// while it runs.
void* WindowModule() {
    const std::string path = ModulePath();
    return path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void ShowInErrorBox(char* programName, const std::string& text) {
    void* module = WindowModule();
    using Entry = void (*)(char*, const char*);
    if (const auto show =
            module ? reinterpret_cast<Entry>(::dlsym(module, "BriskoShowError")) : nullptr)
        show(programName, text.c_str());
}

int OpenWindow(char* programName, StartInput input) {
    void* module = WindowModule();
    using Entry = int (*)(char*, const char*, int, const char* const*);
    const auto run = module ? reinterpret_cast<Entry>(::dlsym(module, "BriskoRunWindow")) : nullptr;
    if (!run) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "brisko: cannot open its window: %s\n",
                     why ? why : "its own program file is not to be found");
        return 1;
    }
    std::vector<const char*> arguments;
    for (const std::string& a : input.arguments) arguments.push_back(a.c_str());
    return run(programName, input.ownExecutable.c_str(), static_cast<int>(arguments.size()),
               arguments.data());
}

}  // namespace brisko
