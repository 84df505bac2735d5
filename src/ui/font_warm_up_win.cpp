#include "ui/font_warm_up.h"

namespace brisko {

// Windows keeps its fonts in the system's own service: there is nothing to read ahead.
struct FontWarmUp::Work {};

FontWarmUp::FontWarmUp() = default;

FontWarmUp::~FontWarmUp() = default;

void FontWarmUp::Finish() {}

}  // namespace brisko
