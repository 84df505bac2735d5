// The window learns the client's identity: the capture on the first activation and on the
// capture button, what the boxes show, and the error box when a write fails.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "box_answerer.h"
#include "ui/appearance.h"
#include "ui/name_box.h"
#include "ui/picture_button.h"
#include "ui/profile_list_box.h"
#include "ui/windows1252.h"
#include "window_fixture.h"

using namespace brisko;

namespace {

// The identity keys come with a password that is easy to search for and one unrelated key, which
// the captures must leave as it is.
const std::string kSettings =
    "[Settings]\r\nRealName=Ann Example\r\nPOPAccount=ann@pop\r\nReturnAddress=ann@example.org\r\n"
    "SavePasswordText=s3cret\r\nOther=1\r\n";

}  // namespace

class CaptureWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpAppearance(*qApp); }

    void firstShowCapturesAndShowsTheNewProfile() {
        test::MailFolder folder(kSettings);
        auto window = folder.MakeWindow();
        // Reading waits for the first activation, so the list is still empty although the file is
        // already there.
        QCOMPARE(window->ProfileList->count(), 0);  // nothing read before the window shows
        test::ShowAndActivate(*window);

        QCOMPARE(test::ListEntries(window->ProfileList), QStringList{"Profile 1"});
        QCOMPARE(window->ProfileList->currentRow(), 0);
        QCOMPARE(window->Edit1->text(), QStringLiteral("Profile 1"));
        QCOMPARE(window->Edit2->text(), QStringLiteral("Ann Example"));
        QCOMPARE(window->Edit3->text(), QStringLiteral("ann@pop"));
        QCOMPARE(window->Edit4->text(), QStringLiteral("ann@example.org"));
        // Searching for all edit boxes also covers one that is added to the window later.
        for (QLineEdit* box : window->findChildren<QLineEdit*>())
            QVERIFY(!box->text().contains("s3cret"));
        // The password is missing from the window but not from the file: the new section is
        // appended with it as the fourth field.
        QCOMPARE(
            folder.IniBytes(),
            kSettings +
                "[Brisko]\r\nProfile 1={Ann Example},{ann@pop},{ann@example.org},{s3cret}\r\n");
    }

    void onlyTheFirstActivationCaptures() {
        // Work has the client's three identity values but another password, so the first
        // activation finds a match and has something to write.
        test::MailFolder folder(
            "[Brisko]\r\nWork={Ann "
            "Example},{ann@pop},{ann@example.org},{stored}\r\nHome={B},{b},{b},{}\r\n" +
            kSettings);
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        QCOMPARE(window->ProfileList->currentRow(), 0);
        QCOMPARE(window->Edit1->text(), QStringLiteral("Work"));
        // The match was written into the client: its password became the stored one.
        const std::string applied = folder.IniBytes();
        QVERIFY(applied.find("SavePasswordText=stored\r\n") != std::string::npos);

        // The client changes its identity; coming back to the window, or a message box
        // closing, captures nothing. The window shows the file as it now is.
        test::ChangeBehindTheWindow(*window, folder.IniPath(),
                                    "[Settings]\r\nRealName=Someone Else\r\n");
        // The window system's messages are imitated by sending both events directly, and each is
        // handled before the call returns.
        QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
        QApplication::sendEvent(window.get(), &deactivate);
        QApplication::sendEvent(window.get(), &activate);
        {
            // The box below blocks until it is answered, so the answerer has to exist before it
            // opens.
            test::BoxAnswerer answer;
            QMessageBox::information(window.get(), "t", "a box");
        }
        // The window takes the focus back after the box (offscreen does not do it by itself).
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The changed file has no profile section, so an empty list shows that the window read it
        // again. A capture would have added Profile 1 here.
        QCOMPARE(test::ListEntries(window->ProfileList), QStringList());
        QCOMPARE(window->Edit2->text(), QStringLiteral("Someone Else"));
        // The unchanged bytes are the real proof that coming back captured nothing.
        QCOMPARE(folder.IniBytes(), "[Settings]\r\nRealName=Someone Else\r\n");

        // The button does.
        QTest::mouseClick(window->GetCurrent, Qt::LeftButton);
        QCOMPARE(test::ListEntries(window->ProfileList), QStringList{"Profile 1"});
        QCOMPARE(window->Edit2->text(), QStringLiteral("Someone Else"));
        QCOMPARE(folder.IniBytes(),
                 "[Settings]\r\nRealName=Someone Else\r\n[Brisko]\r\nProfile 1={Someone "
                 "Else},{},{},{}\r\n");
    }

    void theButtonUpdatesAMatchFromTheClient() {
        const std::string section =
            "[Brisko]\r\nWork={Ann Example},{ann@pop},{ann@example.org},{old}\r\n";
        // The first activation applies the match and so writes the password "old" into the client.
        // That is why the test restores the file before it clicks: otherwise both sides would hold
        // the same password and the click would change nothing.
        test::MailFolder folder(section + kSettings);
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        test::WriteBytes(folder.IniPath(),
                         section + kSettings);  // the client set its own password again
        QTest::mouseClick(window->GetCurrent, Qt::LeftButton);
        QCOMPARE(
            folder.IniBytes(),
            "[Brisko]\r\nWork={Ann Example},{ann@pop},{ann@example.org},{s3cret}\r\n" + kSettings);
        QCOMPARE(window->ProfileList->currentRow(), 0);
    }

    void aFailedWriteShowsTheErrorBoxAndTheProgramGoesOn() {
        test::MailFolder folder(kSettings, "M\xC3\xBCll");  // "Müll", as the system spells it
        // The file is locked before the window exists, so the write that fails is the one from the
        // first activation.
        test::SetReadOnly(folder.IniPath(), true);
        auto window = folder.MakeWindow();
        // It must be running before the window is shown, because the box opens during the
        // activation and waits for an answer.
        test::BoxAnswerer answer;
        window->show();
        window->activateWindow();
        QTRY_COMPARE(answer.boxes.size(), 1);
        const auto& box = answer.boxes.first();
        QCOMPARE(box.title, QStringLiteral("Zoravi Dodazov Azarid"));
        // The text is made of the path, the system's reason and a closing full stop.
        QCOMPARE(box.text, "Unable to write to " + QString::fromUtf8(folder.IniPath()) +
                               ": Permission denied.");
        // Checks the folder name once more by its character, so that a path shown byte by byte,
        // with two wrong characters for the umlaut, cannot pass.
        QVERIFY(box.text.contains(QString::fromUtf8("/M\u00fcll/EUDORA.INI")));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{"OK"});
        QCOMPARE(folder.IniBytes(), kSettings);
        // The failed capture leaves no row selected and the boxes empty, so the window does not
        // show a profile that was never stored.
        QCOMPARE(window->ProfileList->currentRow(), -1);
        QCOMPARE(window->Edit1->text(), QString());

        // Still running: once the file may be written, the button captures.
        test::SetReadOnly(folder.IniPath(), false);
        QTest::mouseClick(window->GetCurrent, Qt::LeftButton);
        QCOMPARE(test::ListEntries(window->ProfileList), QStringList{"Profile 1"});
        // The count is still one, so the second capture raised no new box.
        QCOMPARE(answer.boxes.size(), 1);
    }

    void anUnstorableIdentityIsRefusedWithAMessage() {
        // The address contains the separator between profile fields and could not be read back as
        // one value, so nothing may be stored.
        test::MailFolder folder("[Settings]\r\nReturnAddress=a},{b\r\n");
        auto window = folder.MakeWindow();
        test::BoxAnswerer answer;
        window->show();
        window->activateWindow();
        QTRY_COMPARE(answer.boxes.size(), 1);
        QVERIFY(answer.boxes.first().text.contains("ReturnAddress"));
        QCOMPARE(folder.IniBytes(), "[Settings]\r\nReturnAddress=a},{b\r\n");
        QCOMPARE(window->ProfileList->count(), 0);
    }

    void boxesShowTheFileAsWindows1252Text() {
        // The bytes F6, 80 and 9F stand for an o with diaeresis, the euro sign and a Y with
        // diaeresis. Byte 81 has no character in this code page and is expected as the control
        // character with the same number.
        test::MailFolder folder("[Settings]\r\nRealName=J\xF6rg \x80 \x9F\x81\r\n");
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        QCOMPARE(window->Edit2->text(),
                 QString::fromUtf8("J\xC3\xB6rg \xE2\x82\xAC \xC5\xB8") + QChar(0x81));
    }

    void windows1252GivesEveryByteBack() {
        std::string all;
        // The counter is an int because a char could not count to 256, and the loop would not end.
        for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
        const QString text = FromWindows1252(all);
        // One character for each byte, so a position in the text is also the position in the
        // file's bytes.
        QCOMPARE(text.size(), 256);
        // The way back must be exact for all 256 values, the unassigned ones included, or saving
        // would alter bytes that the user never touched.
        QCOMPARE(ToWindows1252(text).value(), all);
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QVERIFY(!ToWindows1252(QChar(0x4E2D)));  // a character without a byte
        // One such character in the middle fails the whole conversion; it is neither dropped nor
        // replaced by another.
        QVERIFY(!ToWindows1252(QStringLiteral("a\u4E2Db")));
    }
};

QTEST_MAIN(CaptureWindowTest)
#include "capture_window_test.moc"
