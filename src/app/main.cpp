/*
 * Checks for a display, passes the program's path and arguments to the form, and enters the event
 * loop only if the form started well.
 */
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/display_check.h"
#include "app/file_probe.h"
#include "ui/appearance.h"
#include "ui/brisko_form.h"

int main(int argc, char* argv[]) {
    // Must precede QApplication, whose constructor aborts the process when it cannot open a
    // display.
    if (!brisko::DisplayAvailable()) {
        std::fprintf(stderr,
                     "brisko: no display to show its window on; run it on a desktop, or "
                     "under a virtual one: xvfb-run -a brisko [EXE [INI [MAILDIR]]]\n");
        return 1;
    }
    QApplication app(argc, argv);
    brisko::SetUpAppearance(app);

    brisko::StartInput input;
    input.ownExecutable = brisko::OwnExecutablePath();
    input.arguments = brisko::ProgramArguments(std::vector<std::string>(argv + 1, argv + argc));

    brisko::TBriskoForm form(std::move(input));
    // Still status 0: in main, only a missing display returns 1.
    if (!form.StartedWell()) return 0;
    form.show();
    form.activateWindow();
    app.exec();
    return 0;
}
