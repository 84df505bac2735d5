#pragma once

#include <QIcon>

namespace brisko {

enum class ButtonPicture { Exec, GetCurrent, Exit };

// A button's picture: a normal and a disabled (embossed) image of 16 x 16 pixels, the
// colour of the bottom-left pixel transparent. Pixel-doubled for high-density screens,
// so that the drawing stays crisp rather than blurred.
QIcon ButtonIcon(ButtonPicture picture);

// The application icon, 32 x 32.
QIcon ApplicationIcon();

}  // namespace brisko
