#include "ui/window_main.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <memory>

#include "startup/display_check.h"
#include "startup/end_signals.h"
#include "sync/session.h"
#include "ui/appearance.h"
#include "ui/brisko_form.h"
#include "ui/error_text.h"
#include "ui/font_warm_up.h"
#include "ui/message_boxes.h"
#include "ui/single_instance.h"

namespace brisko {

namespace {

// A display that is there but lets nobody in makes Qt give up with a fatal message while
// the application starts; we say what is wrong in one line instead of aborting.
void FatalWhileStarting(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtFatalMsg)
        return;
    SayNoDisplay();
    std::_Exit(1);
}

}  // namespace

int RunWindow(char* programName, StartInput input) {
    // Before the first thread, so that none of them takes these signals itself.
    EndSignals ends;
    // Read while Qt connects to the display; the form's first label needs it.
    FontWarmUp fonts;
    // Qt is given the program's name alone: its own options ("-style", "-platform") never
    // take one of our words. Its QT_* variables still work.
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    const QtMessageHandler standard = qInstallMessageHandler(FatalWhileStarting);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(standard);
    fonts.Finish();
    SetUpAppearance(app);

    // A window asked to end by a signal ends as the signal would have ended it, after it
    // has given up its claim: a socket left behind would have the next start ask it.
    SingleInstance instance;
    std::unique_ptr<QSocketNotifier> endWatch;
    if (ends.Descriptor() >= 0) {
        endWatch = std::make_unique<QSocketNotifier>(ends.Descriptor(), QSocketNotifier::Read);
        QObject::connect(endWatch.get(), &QSocketNotifier::activated, [&instance, &ends] {
            instance.Release();
            ends.EndAsAsked();
        });
    }

    TBriskoForm form(std::move(input));
    if (!form.StartedWell())
        return 1;
    // Another Brisko on this settings file comes to the front instead; without a private
    // place to make sure of that, no window runs.
    switch (instance.ClaimFile(form.session().paths.clientIniPath)) {
        case SingleInstance::Claim::AnotherRuns:
            return 0;
        case SingleInstance::Claim::NoAnswer:
        case SingleInstance::Claim::Unguarded:
            ShowPlainMessage(MessageText(instance.problem()));
            return 1;
        case SingleInstance::Claim::Claimed:
            break;
    }
    instance.onHandOver = [&form](const HandOverRequest& request) {
        return form.ApplyHandedOver(request);
    };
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

void ShowCommandLineError(char* programName, const std::string& text) {
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    const QtMessageHandler standard = qInstallMessageHandler(FatalWhileStarting);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(standard);
    SetUpAppearance(app);
    ShowErrorBox(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace brisko
