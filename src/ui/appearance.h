#pragma once

class QApplication;
class QString;

namespace brisko {

// The program's own name: the caption of its message boxes and its name in the task
// switcher. The main window has a caption of its own.
inline constexpr const char* kApplicationTitle = "Zoravi Dodazov Azarid";
inline constexpr const char* kWindowCaption = "Brisko - Devodo Zadore";

// Sets the application's title, style and font substitutions, so that every machine
// draws the window alike.
void SetUpAppearance(QApplication& app);

// The family to ask for in place of a design's: the design's own where it is installed,
// otherwise its nearest installed substitute, otherwise the design's name as it is (Qt
// then chooses). Asking for an installed family directly draws the same text but spares
// Qt the search of every font for a missing family's fallbacks (a fontconfig sort of all
// fonts, twice for each missing family).
QString InstalledFamily(const char* design);

}  // namespace brisko
