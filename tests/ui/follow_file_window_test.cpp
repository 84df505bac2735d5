// The window follows its settings file as other programs change it (the mail client, a
// second Brisko, an editor): in place or by renaming a new file over it, profiles added,
// renamed and removed, the client's identity changed. Following writes nothing.
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "sync/session.h"
#include "ui/appearance.h"
#include "ui/name_box.h"
#include "ui/profile_list_box.h"
#include "ui/settings_file_watch.h"
#include "window_fixture.h"

using namespace brisko;
using test::Writer;

namespace {

std::string Settings(const std::string& realName, const std::string& pop, const std::string& ret,
                     const std::string& password = "pw") {
    return "[Settings]\r\nRealName=" + realName + "\r\nPOPAccount=" + pop +
           "\r\nReturnAddress=" + ret + "\r\nSavePasswordText=" + password + "\r\nOther=1\r\n";
}

const std::string kProfiles =
    "[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw}\r\nHome={Bo},{bo},{bo@y},{pw}\r\nClub={Cy},{cy},"
    "{cy@z},{}\r\n";

}  // namespace

class FollowFileWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::MailFolder> folder;
    std::unique_ptr<TBriskoForm> window;

    void Open(const std::string& ini) {
        folder = std::make_unique<test::MailFolder>(ini);
        window = folder->MakeWindow();
        test::ShowAndActivate(*window);
    }

    // Changes the file and waits until the window shows it; the file stays as written.
    void Change(const std::string& bytes, Writer writer) {
        test::ChangeBehindTheWindow(*window, folder->IniPath(), bytes, writer);
        QCOMPARE(folder->IniBytes(), bytes);
    }

private slots:
    void initTestCase() { SetUpAppearance(*qApp); }
    void cleanup() {
        window.reset();
        folder.reset();
    }

    void theWindowShowsWhatTheFileNowHolds_data() {
        QTest::addColumn<Writer>("writer");
        QTest::newRow("in place") << Writer::InPlace;
        QTest::newRow("renamed over it") << Writer::ByRename;
    }
    void theWindowShowsWhatTheFileNowHolds() {
        QFETCH(Writer, writer);
        Open(Settings("Ann", "ann", "ann@x") + kProfiles);
        ProfileListBox* list = window->ProfileList;
        QCOMPARE(list->currentRow(), 0);

        // Another program makes Home the client's identity.
        Change(Settings("Bo", "bo", "bo@y") + kProfiles, writer);
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(window->Edit1->text(), QStringLiteral("Home"));
        QCOMPARE(window->Edit2->text(), QStringLiteral("Bo"));
        QCOMPARE(window->Edit4->text(), QStringLiteral("bo@y"));

        // It adds a profile, renames one and removes another; the client is Club, renamed.
        // The watch survived the first change, however that was made.
        Change(Settings("Cy", "cy", "cy@z", "new") +
                   "[Brisko]\r\nHome={Bo},{bo},{bo@y},{pw}\r\nGolf={Cy},{cy},{cy@z},{}\r\n"
                   "Spare={Di},{di},{di@w},{}\r\n",
               writer);
        QCOMPARE(test::ListEntries(list), (QStringList{"Home", "Golf", "Spare"}));
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(window->Edit1->text(), QStringLiteral("Golf"));
        QCOMPARE(window->Edit3->text(), QStringLiteral("cy"));
        QCOMPARE(window->session().currentProfile, 1);

        // An identity that no profile holds is shown as it is; none is selected, none is
        // added, and the name box renames nothing.
        Change(Settings("Eve", "eve", "eve@v") +
                   "[Brisko]\r\nHome={Bo},{bo},{bo@y},{pw}\r\nGolf={Cy},{cy},{cy@z},{}\r\n",
               writer);
        QCOMPARE(test::ListEntries(list), (QStringList{"Home", "Golf"}));
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(window->Edit1->text(), QString());
        QCOMPARE(window->Edit2->text(), QStringLiteral("Eve"));
        QVERIFY(!window->Edit1->isEnabled());

        // The run button now starts the client as what the file holds: nothing of the old
        // identity is written back on the way.
        QCOMPARE(folder->IniBytes().substr(0, Settings("Eve", "eve", "eve@v").size()),
                 Settings("Eve", "eve", "eve@v"));
    }

    void ofSeveralMatchesTheOneSelectedStays() {
        Open(Settings("Ann", "ann", "ann@x") +
             "[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw}\r\nAlso={Ann},{ann},{ann@x},{other}\r\n");
        ProfileListBox* list = window->ProfileList;
        QCOMPARE(list->currentRow(), 1);  // the capture takes the last match
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, test::RowCenter(list, 0));
        // The click applied Work: the file changed under the watch, by us; and then by the
        // client, which sets its own password.
        Change(
            Settings("Ann", "ann", "ann@x", "typed") +
                "[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw}\r\nAlso={Ann},{ann},{ann@x},{other}\r\n",
            Writer::InPlace);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(window->Edit1->text(), QStringLiteral("Work"));
    }

    void aChangeWaitsForTheQuestionOpenAtTheTime() {
        Open(Settings("Ann", "ann", "ann@x") + kProfiles);
        ProfileListBox* list = window->ProfileList;
        const std::string changed = Settings("Bo", "bo", "bo@y") +
                                    "[Brisko]\r\nFirst={F},{f},{f},{}\r\n" +
                                    kProfiles.substr(std::string("[Brisko]\r\n").size());
        bool asked = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || asked)
                return;
            asked = true;
            // While the question about Home is open, another program adds a profile at the top.
            test::ChangeBehindTheWindow(*window, folder->IniPath(), changed);
            QCOMPARE(test::ListEntries(list), (QStringList{"Work", "Home", "Club"}));
            box->reject();
        });
        answer.start(5);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(asked);
        // Taken up once the question is answered.
        QTRY_COMPARE(test::ListEntries(list), (QStringList{"First", "Work", "Home", "Club"}));
        QCOMPARE(list->currentRow(), 2);  // Home, which the client's settings now hold
    }

    void aNameBeingTypedStays() {
        Open(Settings("Ann", "ann", "ann@x") + kProfiles);
        QTest::mouseClick(window->Edit1, Qt::LeftButton);
        window->Edit1->selectAll();
        QTest::keyClicks(window->Edit1, "Office");
        // Another program adds a profile before the one being renamed.
        Change(Settings("Ann", "ann", "ann@x") + "[Brisko]\r\nFirst={F},{f},{f},{}\r\n" +
                   kProfiles.substr(std::string("[Brisko]\r\n").size()),
               Writer::ByRename);
        QCOMPARE(test::ListEntries(window->ProfileList),
                 (QStringList{"First", "Office", "Home", "Club"}));
        QCOMPARE(window->Edit1->text(), QStringLiteral("Office"));
        QCOMPARE(window->ProfileList->currentRow(), 1);
        QTest::keyClick(window->Edit1, Qt::Key_Return);  // stored for the right profile
        QVERIFY(folder->IniBytes().find("\r\nFirst={F},{f},{f},{}\r\nOffice={Ann}") !=
                std::string::npos);
    }
};

QTEST_MAIN(FollowFileWindowTest)
#include "follow_file_window_test.moc"
