// A Brisko run in short: the window on the paths given, the run button pressed, and the
// window closed while the client runs. Ends when the program would.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "support/temp_dir.h"
#include "ui/appearance.h"
#include "ui/brisko_form.h"
#include "ui/picture_button.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    brisko::SetUpAppearance(app);
    const std::string record = qEnvironmentVariable("STAND_IN_CLIENT_RECORD").toStdString();
    brisko::TBriskoForm window({argv[0], std::vector<std::string>(argv + 1, argv + argc)});
    if (!window.StartedWell())
        return 2;
    window.show();
    QTimer::singleShot(0, &window, [&] {
        QTimer::singleShot(0, &window, [&] {
            (void)QTest::qWaitFor([&] { return brisko::test::Exists(record); }, 10000);
            window.Exit->click();
        });
        window.Exec->click();
    });
    app.exec();
    return 0;
}
