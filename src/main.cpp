#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cli/headless.h"
#include "cli/terminal_message.h"
#include "startup/command_line.h"
#include "startup/console.h"
#include "startup/display_check.h"
#include "startup/file_probe.h"
#include "startup/options.h"
#include "startup/start_paths.h"
#include "sync/session.h"
#include "ui/appearance.h"
#include "ui/brisko_form.h"
#include "ui/single_instance.h"

namespace {

void SayNoDisplay() {
    std::fprintf(stderr,
                 "brisko: no display to show its window on; run it on a desktop, or under a "
                 "virtual one: xvfb-run -a brisko [EXE [INI [MAILDIR]]]\n");
}

// A display that is there but lets nobody in makes Qt give up with a fatal message while
// the application starts; we say what is wrong in one line instead of aborting.
void FatalWhileStarting(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtFatalMsg)
        return;
    SayNoDisplay();
    std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    brisko::UseParentConsole();
    brisko::StartInput input;
    input.ownExecutable = brisko::OwnExecutablePath(argc > 0 ? argv[0] : nullptr);
    brisko::Options options;
    try {
        options = brisko::ParseOptions(brisko::CommandLineArguments(argc, argv));
    } catch (const brisko::UsageError& e) {
        std::cerr << "brisko: " << brisko::TerminalText(e.message())
                  << "\nTry 'brisko --help' for more.\n";
        return 2;
    }
    if (options.action != brisko::Options::Action::Window)
        return brisko::RunWithoutWindow(options, input, std::cout, std::cerr);
    input.arguments = options.paths;

    if (!brisko::DisplayAvailable()) {
        SayNoDisplay();
        return 1;
    }
    // Qt is given the program's name alone: its own options ("-style", "-platform") never
    // take one of our words. Its QT_* variables still work.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    const QtMessageHandler standard = qInstallMessageHandler(FatalWhileStarting);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(standard);
    brisko::SetUpAppearance(app);

    brisko::TBriskoForm form(std::move(input));
    if (!form.StartedWell())
        return 0;
    // Another Brisko on this settings file comes to the front instead.
    brisko::SingleInstance instance;
    if (!instance.Claim(form.session().paths.clientIniPath))
        return 0;
    instance.onAnotherStart = [&form] {
        if (form.isMinimized())
            form.showNormal();
        form.raise();
        form.activateWindow();
    };
    form.show();
    form.activateWindow();
    app.exec();
    return 0;
}
