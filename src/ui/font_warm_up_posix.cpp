#include <fontconfig/fontconfig.h>
#include <pthread.h>

#include <system_error>
#include <thread>

#include "ui/font_warm_up.h"

namespace brisko {

// FcInit loads fontconfig's current configuration once per process; Qt's font database
// calls it again when it first fills itself and then finds the configuration already
// there. Two threads loading it at the same moment would each do the whole work, so the
// caller waits (Finish) before Qt first needs a font.
struct FontWarmUp::Work {
    std::jthread reader;
};

FontWarmUp::FontWarmUp() : work_(std::make_unique<Work>()) {
    try {
        work_->reader = std::jthread([] {
            pthread_setname_np(pthread_self(), "brisko-fonts");  // as profilers and top show it
            FcInit();
        });
    } catch (const std::system_error&) {
        // No thread to spare: Qt reads the configuration itself when it first needs it.
    }
}

FontWarmUp::~FontWarmUp() = default;

void FontWarmUp::Finish() {
    if (work_->reader.joinable())
        work_->reader.join();
}

}  // namespace brisko
