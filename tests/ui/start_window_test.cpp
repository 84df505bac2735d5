// A start on paths that are missing, in the program's own process: the real message
// boxes, one for each missing path, and a window that never shows.
#include <QTest>

#include "base/path_text.h"
#include "box_answerer.h"
#include "support/temp_dir.h"
#include "ui/appearance.h"
#include "ui/brisko_form.h"

using namespace brisko;

class StartWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpAppearance(*qApp); }

    void eachMissingPathIsReportedInAPlainBox() {
        test::TempDir dir;
        const std::string exe = dir.File("EUDORA.EXE");
        const std::string mail = dir.File("M\xC3\xBCll");  // "Müll": the system's UTF-8
        test::BoxAnswerer boxes(test::BoxAnswerer::Answer::Enter);
        TBriskoForm window(StartInput{dir.File("brisko"), {exe, dir.File("EUDORA.INI"), mail}});
        QVERIFY(!window.StartedWell());
        QVERIFY(!window.isVisible());

        const QString d = QString::fromStdString(dir.path());
        const QChar separator = PathSeparator(NativePathFlavour());  // the mail folder's own
        const QStringList expected = {
            "Cannot find .EXE file :" + d + "/EUDORA.EXE",
            "Cannot find .INI file :" + d + "/EUDORA.INI",
            "Cannot find mail directory :" + d + QString::fromUtf8("/M\u00fcll") + separator,
        };
        QCOMPARE(boxes.boxes.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const auto& box = boxes.boxes[i];
            QCOMPARE(box.text, expected[i]);
            QCOMPARE(box.title, QStringLiteral("Zoravi Dodazov Azarid"));
            QCOMPARE(box.icon, QMessageBox::NoIcon);
            QCOMPARE(box.buttons, QStringList{"OK"});
        }
        QCOMPARE(test::FolderEntries(dir.path()), std::vector<std::string>{});
    }

    // A settings file dropped on Brisko is its only path: refused in one box, before the
    // file is read or written, saying that the client's program comes first.
    void aSettingsFileAsTheOnlyPathIsRefused() {
        test::TempDir dir;
        const std::string ini = dir.File("Work.ini");
        const std::string bytes = "[Settings]\r\nRealName=Ann\r\n";
        test::WriteBytes(ini, bytes);
        test::BoxAnswerer boxes(test::BoxAnswerer::Answer::Enter);
        TBriskoForm window(StartInput{dir.File("brisko"), {ini}});
        QVERIFY(!window.StartedWell());
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY2(boxes.boxes[0].text.startsWith(QString::fromStdString(ini) +
                                                " is a settings file, not the mail client's "
                                                "program: name the client's program"),
                 qPrintable(boxes.boxes[0].text));
        QCOMPARE(test::ReadBytes(ini), bytes);
        QCOMPARE(test::FolderEntries(dir.path()), std::vector<std::string>{"Work.ini"});
    }
};

QTEST_MAIN(StartWindowTest)
#include "start_window_test.moc"
