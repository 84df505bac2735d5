#pragma once

class QApplication;

namespace brisko {

// The program's own name: the caption of its message boxes and its name in the task
// switcher. The main window has a caption of its own.
inline constexpr const char* kApplicationTitle = "Zoravi Dodazov Azarid";
inline constexpr const char* kWindowCaption = "Brisko - Devodo Zadore";

// Sets the application's title, style and font substitutions, so that every machine
// draws the window alike.
void SetUpAppearance(QApplication& app);

}  // namespace brisko
