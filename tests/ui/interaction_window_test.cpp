// The user's actions on the real window over a real settings file, with the stand-in
// client as the child process: selecting, running, dragging, deleting, renaming, closing.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "box_answerer.h"
#include "stand_in_client.h"
#include "support/client_record.h"
#include "sync/session.h"
#include "ui/appearance.h"
#include "ui/name_box.h"
#include "ui/picture_button.h"
#include "ui/profile_list_box.h"
#include "window_fixture.h"

using namespace brisko;
using test::Identity;
using Answer = test::BoxAnswerer::Answer;

namespace {

const std::string& kSettings = test::kAnnSettings;
const std::string& kProfiles = test::kThreeProfiles;

// For tests whose profiles differ from kProfiles. The caller ends every profile line with \r\n
// itself, because the result is compared with the file byte for byte.
std::string Section(const std::string& lines) {
    return "[Brisko]\r\n" + lines;
}

using Client = test::StandInClient;

// Types text as a keyboard of its language would, characters beyond ASCII included.
void Type(QWidget* widget, const QString& text) {
    // The loop goes by UTF-16 unit, so a character that needs two units would arrive as two key
    // presses. QTest::keyClicks cannot take the place of this: it narrows each character to
    // Latin-1 and would lose one such as U+0141.
    for (const QChar c : text) {
        // The key code is unknown on purpose: a text box inserts the text the event carries, so no
        // key has to exist for the character.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers at once and does not take the event over, which is why both events
        // can live on the stack.
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

}  // namespace

class InteractionWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::MailFolder> folder;
    // Declared after the folder so that it is also destroyed before it, in the order cleanup uses.
    std::unique_ptr<TBriskoForm> window;
    // Borrowed from the window, which owns it; the pointer is stale after cleanup until the next
    // Open sets it.
    ProfileListBox* list = nullptr;

    // A window on three profiles, shown; the capture has selected Work, the client's identity.
    void Open(const std::string& ini = kSettings + kProfiles) {
        folder = std::make_unique<test::MailFolder>(ini);
        window = folder->MakeWindow();
        test::ShowAndActivate(*window);
        list = window->ProfileList;
    }

    // Presses on an entry, moves the pointer to `target` (with a first step inside the
    // list), and gives the release there to `release`.
    void DragTo(int row, QWidget* target, const std::function<void()>& beforeRelease = {}) {
        const QPoint start = test::RowCenter(list, row);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(list->viewport(), start + QPoint(6, 0));
        const QPoint end = target->mapTo(window.get(), target->rect().center());
        QTest::mouseMove(window.get(), end);

        if (beforeRelease)
            beforeRelease();
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, end);
    }

private slots:
    void initTestCase() {
        SetUpAppearance(*qApp);
        // Set in the test's own environment before any child is started, since a child process
        // inherits it from there.
        qputenv("STAND_IN_CLIENT_HEADLESS", "1");
    }
    void cleanup() {
        // The window goes first, while the folder with its settings file still exists. QTest calls
        // this after each test, a failed one included.
        window.reset();
        folder.reset();
    }

    void selectingByMouseAndKeysAppliesEveryEntryPassed() {
        Open();
        QCOMPARE(list->currentRow(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, test::RowCenter(list, 1));
        QCOMPARE(window->Edit1->text(), QStringLiteral("Home"));
        QCOMPARE(folder->IniBytes(),
                 "[Settings]\r\nRealName=Bo\r\nPOPAccount=bo\r\nReturnAddress=bo@"
                 "y\r\nSavePasswordText=pw-b\r\nOther=1\r\n\r\n" +
                     kProfiles);
        const struct {
            Qt::Key key;
            const char* identity;
        } keys[] = {{Qt::Key_Down, "Cy/cy/cy@z/"},          {Qt::Key_Home, "Ann/ann/ann@x/pw-a"},
                    {Qt::Key_End, "Cy/cy/cy@z/"},           {Qt::Key_Up, "Bo/bo/bo@y/pw-b"},
                    {Qt::Key_PageUp, "Ann/ann/ann@x/pw-a"}, {Qt::Key_PageDown, "Cy/cy/cy@z/"}};
        for (const auto& k : keys) {
            QTest::keyClick(list, k.key);
            QCOMPARE(Identity(*folder), QString::fromLatin1(k.identity));
        }
        // A click on the entry already selected applies it again.
        test::WriteBytes(folder->IniPath(), kSettings + kProfiles);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, test::RowCenter(list, 2));
        QCOMPARE(Identity(*folder), QStringLiteral("Cy/cy/cy@z/"));
        // The program's own selecting applies nothing.
        list->setCurrentRow(0);
        QCOMPARE(Identity(*folder), QStringLiteral("Cy/cy/cy@z/"));
    }

    void doubleClickRunButtonAndDropOntoItStartTheClient() {
        Open();
        {
            Client client(*folder, "dbl");
            client.StopOnceStarted(window.get());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, test::RowCenter(list, 2));
            QCOMPARE(client.Record()["argv1"], test::ForTheClient(folder->IniPath()));
            QCOMPARE(client.Record()["RealName"], std::string("Cy"));  // applied before the start
        }
        {
            Client client(*folder, "exec");
            client.StopOnceStarted(window.get());
            QTest::mouseClick(window->Exec, Qt::LeftButton);
            QCOMPARE(client.Record()["argv1"], test::ForTheClient(folder->IniPath()));
            QCOMPARE(client.Record()["RealName"], std::string("Cy"));  // nothing applied
        }
        {
            Client client(*folder, "drop");
            client.StopOnceStarted(window.get());
            DragTo(1, window->Exec);
            QCOMPARE(client.Record()["argv1"],
                     test::ForTheClient(folder->Path() + "/"));  // the mail folder
            QCOMPARE(client.Record()["RealName"], std::string("Bo"));
            QCOMPARE(window->Edit1->text(), QStringLiteral("Home"));
        }
        QVERIFY(window->Exec->isEnabled());
    }

    void typedLettersAndDigitsMoveToTheNextEntryStartingWithThem() {
        // Work and west differ in the case of their first letter, and two entries share it, so the
        // table below can test both the matching and the wrap to the top.
        Open(kSettings +
             "[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw-a}\r\nHome={Bo},{bo},{bo@y},{}\r\n"
             "west={Wy},{wy},{wy@w},{}\r\n2nd={Tu},{tu},{tu@t},{}\r\n");
        // The search starts after the current row, ignores case and wraps. From row 0, "w" finds
        // west at 2; "W" from 2 wraps to Work at 0; "h" goes to 1 and "2" to 3; "w" from 3 wraps
        // to 0 again.
        const struct {
            Qt::Key key;
            const char* text;
            int row;
            const char* realName;
        } keys[] = {{Qt::Key_W, "w", 2, "Wy"},
                    {Qt::Key_W, "W", 0, "Ann"},
                    {Qt::Key_H, "h", 1, "Bo"},
                    {Qt::Key_2, "2", 3, "Tu"},
                    {Qt::Key_W, "w", 0, "Ann"}};
        for (const auto& k : keys) {
            // A capital needs Shift, so that the event carries "W" and not "w".
            QTest::keyClick(list, k.key, k.text[0] == 'W' ? Qt::ShiftModifier : Qt::NoModifier);
            QCOMPARE(list->currentRow(), k.row);
            QVERIFY(folder->IniBytes().find(std::string("RealName=") + k.realName + "\r\n") !=
                    std::string::npos);  // applied as a move by the arrow keys is
        }
        // No entry starts with it, or only the one selected: nothing moves, nothing is written.
        const std::string before = folder->IniBytes();
        QTest::keyClick(list, Qt::Key_X);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(folder->IniBytes(), before);
        // This first press does move, from row 0 to row 3, and applies Tu; the snapshot after it
        // is what the second press must leave alone.
        QTest::keyClick(list, Qt::Key_2);
        const std::string applied = folder->IniBytes();
        QTest::keyClick(list, Qt::Key_2);  // "2nd" is the only one, and selected already
        QCOMPARE(list->currentRow(), 3);
        QCOMPARE(folder->IniBytes(), applied);
    }

    void escapeOrLosingTheWindowCallsADragOff() {
        Open();
        test::BoxAnswerer boxes;
        Client client(*folder, "none");
        const QPoint start = test::RowCenter(list, 1);
        auto dragOnto = [&](QWidget* target) {
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
            QTest::mouseMove(list->viewport(), start + QPoint(6, 0));
            const QPoint end = target->mapTo(window.get(), target->rect().center());
            QTest::mouseMove(window.get(), end);
            return end;
        };
        QPoint end = dragOnto(window->Exec);
        QVERIFY(list->Dragging());
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!list->Dragging());
        QVERIFY(!QGuiApplication::overrideCursor());
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, end);  // drops nothing

        end = dragOnto(window->GetCurrent);
        QVERIFY(list->Dragging());
        QEvent deactivate(QEvent::WindowDeactivate);  // another program takes the focus
        QApplication::sendEvent(window.get(), &deactivate);
        QVERIFY(!list->Dragging());
        QVERIFY(!QGuiApplication::overrideCursor());
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, end);

        QVERIFY(!client.Started());
        QVERIFY(boxes.boxes.isEmpty());  // no question to delete
        QCOMPARE(test::ListEntries(list), (QStringList{"Work", "Home", "Club"}));
    }

    void aDragThatEndsAnywhereElseChangesNothing() {
        Open();
        test::BoxAnswerer boxes(Answer::Cancel);
        Client client(*folder, "none");
        for (QWidget* target : std::initializer_list<QWidget*>{list, window->Label1, window->Edit2,
                                                               window->Exit, window->Edit1}) {
            DragTo(1, target, [&] {
                QVERIFY(QGuiApplication::overrideCursor());
                QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
                QCOMPARE(list->currentRow(), 1);  // the dragged entry shows while it is dragged
            });
            QVERIFY(!QGuiApplication::overrideCursor());
            // The press applied nothing: the client's settings and the selection are as before.
            QCOMPARE(folder->IniBytes(), kSettings + kProfiles);
            QCOMPARE(list->currentRow(), 0);
            QCOMPARE(window->Edit1->text(), QStringLiteral("Work"));
            QVERIFY(window->isVisible());
        }
        // Over a button that takes the drop the pointer says so; a disabled one takes none.
        DragTo(1, window->GetCurrent,
               [&] { QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::DragMoveCursor); });
        QCOMPARE(boxes.boxes.size(), 1);  // the delete question, answered Cancel
        QCOMPARE(list->currentRow(), 0);  // and the selection back where it was
        QCOMPARE(folder->IniBytes(), kSettings + kProfiles);
        window->Exec->setEnabled(false);
        DragTo(0, window->Exec,
               [&] { QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor); });
        window->Exec->setEnabled(true);

        // Less than 5 pixels: a plain click.
        test::WriteBytes(folder->IniPath(), kSettings + kProfiles);
        const QPoint start = test::RowCenter(list, 1);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(list->viewport(), start + QPoint(4, 4));
        QVERIFY(!list->Dragging());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, start + QPoint(4, 4));
        QCOMPARE(Identity(*folder), QStringLiteral("Bo/bo/bo@y/pw-b"));
        QVERIFY(!client.Started());
        QCOMPARE(boxes.boxes.size(), 1);
    }

    void deletingAsksFirstAndOnlyOkDeletes() {
        Open();
        test::BoxAnswerer boxes(Answer::Cancel);
        for (Answer answer : {Answer::Cancel, Answer::Escape, Answer::CloseBox}) {
            boxes.SetAnswer(answer);
            DragTo(1, window->GetCurrent);
            QCOMPARE(test::ListEntries(list), (QStringList{"Work", "Home", "Club"}));
            QVERIFY(folder->IniBytes().find(kProfiles) != std::string::npos);
        }
        QCOMPARE(boxes.boxes.size(), 3);
        const auto& box = boxes.boxes.first();
        QCOMPARE(box.title, QStringLiteral("Warning"));
        QCOMPARE(box.text, QStringLiteral("Delete profile \"Home\""));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, (QStringList{"OK", "Cancel"}));
        QCOMPARE(box.defaultButton, QStringLiteral("OK"));

        QCOMPARE(list->currentRow(), 0);  // each Cancel gave the selection back

        boxes.SetAnswer(Answer::Enter);  // Enter answers OK
        DragTo(1, window->GetCurrent);
        QCOMPARE(test::ListEntries(list), (QStringList{"Work", "Club"}));
        // The client's settings still hold Work, and the window says so.
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(window->Edit1->text(), QStringLiteral("Work"));
        QCOMPARE(window->Edit2->text(), QStringLiteral("Ann"));
        QCOMPARE(
            folder->IniBytes(),
            kSettings + Section("Work={Ann},{ann},{ann@x},{pw-a}\r\nClub={Cy},{cy},{cy@z},{}\r\n"));

        // The profile that the settings hold: the question says so and names the next one,
        // which takes its place in the client's settings and in the window on "OK".
        boxes.SetAnswer(Answer::Cancel);
        DragTo(0, window->GetCurrent);
        const QString inUse = QStringLiteral(
            "Delete profile \"Work\"\n\nThe mail client's settings hold this profile's "
            "identity. Profile \"Club\" will be put in its place.");
        QCOMPARE(boxes.boxes.last().text, inUse);
        QCOMPARE(Identity(*folder), QStringLiteral("Ann/ann/ann@x/pw-a"));
        QCOMPARE(test::ListEntries(list), (QStringList{"Work", "Club"}));
        boxes.SetAnswer(Answer::Ok);
        DragTo(0, window->GetCurrent);
        QCOMPARE(boxes.boxes.last().text, inUse);
        const std::string afterDelete =
            "[Settings]\r\nRealName=Cy\r\nPOPAccount=cy\r\nReturnAddress=cy@z\r\nSavePasswordText="
            "\r\nOther=1\r\n\r\n" +
            Section("Club={Cy},{cy},{cy@z},{}\r\n");
        QCOMPARE(folder->IniBytes(), afterDelete);
        QCOMPARE(test::ListEntries(list), (QStringList{"Club"}));
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(window->Edit1->text(), QStringLiteral("Club"));
        QCOMPARE(window->Edit2->text(), QStringLiteral("Cy"));
        QVERIFY(window->Edit1->isEnabled());

        // The last profile: the client keeps its identity, and the question says so. Nothing
        // is selected then, the boxes show the identity, and the name box takes no rename.
        DragTo(0, window->GetCurrent);
        QCOMPARE(boxes.boxes.last().text,
                 QStringLiteral("Delete profile \"Club\"\n\nThe mail client's settings hold "
                                "this profile's identity. It is the last profile: the client "
                                "keeps the identity, and the next start of Brisko stores it "
                                "again as a new profile."));
        QCOMPARE(Identity(*folder), QStringLiteral("Cy/cy/cy@z/"));
        QCOMPARE(test::ListEntries(list), QStringList());
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(window->Edit1->text(), QString());
        QCOMPARE(window->Edit2->text(), QStringLiteral("Cy"));
        QCOMPARE(window->Edit4->text(), QStringLiteral("cy@z"));
        QVERIFY(!window->Edit1->isEnabled());
        QVERIFY(!window->Edit1->placeholderText().isEmpty());  // and says why
        const std::string afterAll = folder->IniBytes();
        QTest::mouseClick(window->Edit1, Qt::LeftButton);
        QTest::keyClicks(window->Edit1, "X");
        QTest::keyClick(window->Edit1, Qt::Key_Return);
        QCOMPARE(folder->IniBytes(), afterAll);
        QVERIFY(afterAll.find("Club=") == std::string::npos);

        // The capture button stores the identity again, and the name box comes back.
        QTest::mouseClick(window->GetCurrent, Qt::LeftButton);
        QCOMPARE(test::ListEntries(list), (QStringList{"Profile 1"}));
        QVERIFY(window->Edit1->isEnabled());
    }

    // Of two profiles with the client's identity, either may go: the other still holds it.
    void deletingOneOfTwoWithTheIdentityReplacesNothing() {
        Open(kSettings + Section("Work={Ann},{ann},{ann@x},{pw-a}\r\nCopy={Ann},{ann},{ann@x},{}"
                                 "\r\nHome={Bo},{bo},{bo@y},{pw-b}\r\n"));
        test::BoxAnswerer boxes(Answer::Ok);
        DragTo(0, window->GetCurrent);
        QCOMPARE(boxes.boxes.last().text, QStringLiteral("Delete profile \"Work\""));
        QCOMPARE(test::ListEntries(list), (QStringList{"Copy", "Home"}));
        QCOMPARE(Identity(*folder).left(13), QStringLiteral("Ann/ann/ann@x"));
        QCOMPARE(list->currentRow(), 0);
    }

    void aDeleteWhoseSaveFailsChangesNothing() {
        Open();
        const std::string before = folder->IniBytes();
        test::SetReadOnly(folder->IniPath(), true);
        test::BoxAnswerer boxes(Answer::Ok);
        DragTo(
            0,
            window->GetCurrent);  // Work is the client's identity already: the press writes nothing
        // The first box is the delete question, answered OK, and the second is the error. The wait
        // lets events run, since the error may come up after the release has returned.
        QTRY_COMPARE(boxes.boxes.size(), 2);
        QCOMPARE(boxes.boxes[1].text,
                 QString::fromStdString("Unable to write to " + folder->IniPath() +
                                        ": Permission denied."));
        QCOMPARE(test::ListEntries(list), (QStringList{"Work", "Home", "Club"}));
        // The session's own table is checked beside the list widget, because a delete that failed
        // on disk must not remain in memory and go out with a later save.
        QCOMPARE(window->session().profileTable->LineCount(), 3);
        QCOMPARE(folder->IniBytes(), before);
    }

    void renamingInTheNameBox() {
        Open();
        NameBox* box = window->Edit1;
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, "a=b,{c}");
        QCOMPARE(box->text(), QStringLiteral("abc"));
        QCOMPARE(list->item(0)->text(), QStringLiteral("abc"));  // shown while typed, not stored
        QCOMPARE(folder->IniBytes(), kSettings + kProfiles);

        box->selectAll();
        QApplication::clipboard()->setText(QString::fromUtf8("x=y{z}\t\u4E2D\n"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral("xyz"));

        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(folder->IniBytes(),
                 kSettings + Section("xyz={Ann},{ann},{ann@x},{pw-a}\r\nHome={Bo},{bo},{bo@y},{pw-"
                                     "b}\r\nClub={Cy},{cy},{cy@z},{}\r\n"));
        QCOMPARE(QApplication::focusWidget(), window->Exec);
        QCOMPARE(test::ListEntries(list), (QStringList{"xyz", "Home", "Club"}));

        // Leaving by a click on another profile: stored first, then that one is shown and applied.
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, "Job");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, test::RowCenter(list, 1));
        QCOMPARE(test::ListEntries(list), (QStringList{"Job", "Home", "Club"}));
        QVERIFY(folder->IniBytes().find("[Brisko]\r\nJob={Ann}") != std::string::npos);
        QCOMPARE(Identity(*folder), QStringLiteral("Bo/bo/bo@y/pw-b"));
        QCOMPARE(box->text(), QStringLiteral("Home"));

        // Leaving by Tab; blanks around the name are trimmed.
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, "  House ");
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(box->text(), QStringLiteral("House"));
        QCOMPARE(test::ListEntries(list), (QStringList{"Job", "House", "Club"}));
        QVERIFY(folder->IniBytes().find("\r\nHouse={Bo}") != std::string::npos);
    }

    void namesTheSectionCannotHoldAreRefused() {
        Open();
        test::BoxAnswerer boxes;
        const std::string before = folder->IniBytes();
        NameBox* box = window->Edit1;
        // The last case differs from Home in case alone, so names are compared without regard to
        // it, and the message shows the existing spelling instead of the typed one.
        const struct {
            const char* typed;
            const char* says;
        } refused[] = {{"   ", "A profile needs a name"},
                       {"[x", "A profile name cannot start with \"[\""},
                       {";x", "A profile name cannot start with \";\""},
                       {"hOME", "There is already a profile named \"Home\""}};
        for (const auto& r : refused) {
            QTest::mouseClick(box, Qt::LeftButton);
            box->selectAll();
            QTest::keyClicks(box, r.typed);
            QTest::keyClick(box, Qt::Key_Return);
            QTRY_COMPARE(boxes.boxes.size(), 1);
            // takeFirst empties the record, so the count of 1 above holds in each round. The table
            // leaves out the full stop that ends every message.
            QCOMPARE(boxes.boxes.takeFirst().text, QString::fromLatin1(r.says) + ".");
            QCOMPARE(box->text(), QStringLiteral("Work"));
            QCOMPARE(list->item(0)->text(), QStringLiteral("Work"));
            QCOMPARE(folder->IniBytes(), before);
        }
    }

    void aRefusalNamesTheOtherProfileAsTheFileSpellsIt() {
        // The byte E9 is é in a single-byte Western encoding, so the file is not UTF-8 here. The
        // hex escape stops at the = sign, which is no hex digit.
        Open(kSettings +
             "[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw-a}\r\nCaf\xE9={Bo},{bo},{bo@y},{}\r\n");
        test::BoxAnswerer boxes;
        QTest::mouseClick(window->Edit1, Qt::LeftButton);
        window->Edit1->selectAll();
        // This differs from the stored name in case only, the accented letter included, so the
        // comparison must fold more than ASCII letters.
        QTest::keyClicks(window->Edit1, QString::fromUtf8("CAF\u00c9"));
        QTest::keyClick(window->Edit1, Qt::Key_Return);
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().text,
                 QString::fromUtf8("There is already a profile named \"Caf\u00e9\"."));
    }

    void closingWhileRenaming() {
        Open();
        QTest::mouseClick(window->Edit1, Qt::LeftButton);
        window->Edit1->selectAll();
        QTest::keyClicks(window->Edit1, "Lost");
        // close() hides the window without destroying it, so the box can still be sent keys on the
        // next line.
        window->close();                          // the close box: the typed name is not stored
        QTest::keyClicks(window->Edit1, "more");  // typed ahead of the end: reaches nothing
        QCOMPARE(folder->IniBytes(), kSettings + kProfiles);

        Open();
        QTest::mouseClick(window->Edit1, Qt::LeftButton);
        window->Edit1->selectAll();
        QTest::keyClicks(window->Edit1, "Kept");
        QTest::mouseClick(window->Exit, Qt::LeftButton);  // the focus moves first: stored
        QVERIFY(!window->isVisible());
        QVERIFY(folder->IniBytes().find("[Brisko]\r\nKept={Ann}") != std::string::npos);
    }

    // What a choice of profile does meanwhile is client_run_window_test's.
    void duringTheWaitTheListAndTheNameBoxWork() {
        Open();
        test::BoxAnswerer boxes;
        Client first(*folder, "1");
        bool checked = false;
        first.StopOnceStarted(window.get(), [&] {
            // The user brings the window back while the client runs.
            window->showNormal();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, test::RowCenter(list, 1));
            QCOMPARE(window->Edit1->text(), QStringLiteral("Home"));

            QTest::mouseClick(window->Edit1, Qt::LeftButton);
            window->Edit1->selectAll();
            QTest::keyClicks(window->Edit1, "Home2");
            QTest::keyClick(window->Edit1, Qt::Key_Return);
            QTRY_COMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes.first().text,
                     QStringLiteral("Cannot focus a disabled or invisible window."));
            QVERIFY(folder->IniBytes().find("\r\nHome2={Bo}") !=
                    std::string::npos);                      // stored before the error
            QCOMPARE(window->focusWidget(), window->Edit1);  // the focus stayed in the name box
            checked = true;
        });
        QTest::mouseClick(window->Exec, Qt::LeftButton);
        QVERIFY(checked);
        QVERIFY(window->Exec->isEnabled());
    }

    void withEveryProfileDeletedADoubleClickStartsNothing() {
        Open();
        test::BoxAnswerer boxes(Answer::Ok);
        // Row 0 is right each time, because the next profile moves up into it: Work goes first,
        // then Home, then Club.
        for (int i = 0; i < 3; ++i) DragTo(0, window->GetCurrent);
        QCOMPARE(list->count(), 0);
        // Deleting the last profile takes the section's header line out of the file as well.
        QVERIFY(folder->IniBytes().find("[Brisko]") == std::string::npos);
        Client client(*folder, "none");
        // Drops the three delete questions, so that the count below covers the double-click alone.
        boxes.boxes.clear();
        // A fixed point, since RowCenter needs an entry and the list has none left.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().text, QStringLiteral("List index out of bounds."));
        QCOMPARE(boxes.boxes.first().icon, QMessageBox::Critical);
        QVERIFY(!client.Started());  // the handler, launch included, has run to its end
    }

    void keysOnTheList() {
        Open();
        list->setFocus();
        // Enter, and the keypad's Enter, run the selected profile as a double-click does.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* tag;
            std::string realName;
        } enters[] = {{Qt::Key_Return, Qt::NoModifier, "return", "Bo"},
                      {Qt::Key_Enter, Qt::KeypadModifier, "keypad", "Cy"}};
        for (const auto& e : enters) {
            QTest::keyClick(list, Qt::Key_Down);
            Client client(*folder, e.tag);
            client.StopOnceStarted(window.get());
            QTest::keyClick(list, e.key, e.modifiers);
            QVERIFY2(client.Started(), e.tag);
            QCOMPARE(client.Record()["argv1"], test::ForTheClient(folder->IniPath()));
            QCOMPARE(client.Record()["RealName"], e.realName);
        }

        // Delete asks the question of a drop onto the capture button, and deletes on "OK".
        test::BoxAnswerer boxes(Answer::Cancel);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes.first().text.startsWith(QStringLiteral("Delete profile \"Club\"\n")));
        QCOMPARE(test::ListEntries(list), (QStringList{"Work", "Home", "Club"}));
        QCOMPARE(list->currentRow(), 2);
        boxes.SetAnswer(Answer::Ok);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(test::ListEntries(list), (QStringList{"Work", "Home"}));
        QVERIFY(folder->IniBytes().find("Club=") == std::string::npos);
        // Club was the client's identity (the arrow key wrote it): the one before it, the
        // last one of the list, takes its place.
        QCOMPARE(boxes.boxes.last().text,
                 QStringLiteral("Delete profile \"Club\"\n\nThe mail client's settings hold "
                                "this profile's identity. Profile \"Home\" will be put in its "
                                "place."));
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(window->Edit2->text(), QStringLiteral("Bo"));
        QCOMPARE(Identity(*folder), QStringLiteral("Bo/bo/bo@y/pw-b"));
        list->SetSelection(-1);

        // Nothing selected: Enter and Delete have nothing to act on.
        Client none(*folder, "none");
        QTest::keyClick(list, Qt::Key_Return);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(boxes.boxes.size(), 2);
        QVERIFY(!none.Started());
    }

    void typedSignsFindNamesThatStartWithThem() {
        // The names begin with signs that are neither letters nor digits. The typed order below
        // visits rows 1, 2 and 3, then "w" wraps back to 0.
        Open(kSettings + Section("Work={Ann},{ann},{ann@x},{pw-a}\r\n(old) Job={O},{o},{o},{}\r\n"
                                 "#2={N},{n},{n},{}\r\n.net={D},{d},{d},{}\r\n"));
        const struct {
            const char* typed;
            int row;
        } keys[] = {{"(", 1}, {"#", 2}, {".", 3}, {"w", 0}};
        for (const auto& k : keys) {
            QTest::keyClicks(list, QString::fromLatin1(k.typed));
            QCOMPARE(list->currentRow(), k.row);
        }
    }

    void altRRunsTheClient() {
        Open();
        Client client(*folder, "alt");
        client.StopOnceStarted(window.get());
        // Sent to the window and not to the button, so the start has to come through the shortcut.
        QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(client.Started());
        QCOMPARE(client.Record()["argv1"], test::ForTheClient(folder->IniPath()));
        QCOMPARE(window->Exec->shortcut(), QKeySequence(QStringLiteral("Alt+R")));
    }

    void theNameBoxSaysWhichCharacterItRefuses() {
        Open();
        NameBox* box = window->Edit1;
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        const struct {
            QString typed;
            QString kept;
            QString refused;
        } cases[] = {
            {QString::fromUtf8("A\u00f6B\u0141C"), QString::fromUtf8("A\u00f6BC"),
             QString::fromUtf8("\u0141")},
            {"D=", "D", "="},
            {",", "", ","},
            {"{", "", "{"},
        };
        // Collects what should stay over all the rounds. The first key replaces the selected
        // "Work", so it starts empty and grows to "AöBC", then "AöBCD"; the last two cases add
        // nothing.
        QString text;
        for (const auto& c : cases) {
            QToolTip::hideText();
            Type(box, c.typed);
            text += c.kept;
            QCOMPARE(box->text(), text);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), "A profile name cannot hold \"" + c.refused + "\"");
        }
        // A paste is refused the same way, naming the first sign it loses.
        QToolTip::hideText();
        QApplication::clipboard()->setText(QStringLiteral("x}y"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), text + "xy");
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("A profile name cannot hold \"}\""));
    }

    void aLongValueShowsItsStartAndAllOfItInTheTooltip() {
        // Too long for its box, unlike the name Ann, which needs no tooltip.
        const std::string address = "ann.example@statistics.university-of-example.example.org";
        Open("[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=" + address + "\r\n" +
             Section("Work={Ann},{ann},{" + address + "},{}\r\n"));
        QCOMPARE(window->Edit4->text(), QString::fromStdString(address));
        // A line edit scrolls to keep its cursor in sight, so position 0 is what makes the start
        // of the address show and not its end.
        QCOMPARE(window->Edit4->cursorPosition(), 0);
        QCOMPARE(window->Edit4->toolTip(), QString::fromStdString(address));
        QCOMPARE(window->Edit2->toolTip(), QString());  // one that fits needs none
    }

    void messageBoxesOpenOverTheirWindow() {
        Open();
        auto other = folder->MakeWindow();  // a second window, elsewhere
        other->move(10, 10);
        other->show();
        window->move(420, 200);
        test::BoxAnswerer boxes(Answer::Cancel);
        DragTo(1, window->GetCurrent);  // the question
        QCOMPARE(boxes.boxes.size(), 1);
        boxes.SetAnswer(Answer::Ok);
        test::SetReadOnly(folder->IniPath(), true);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          test::RowCenter(list, 1));  // an error
        QTRY_COMPARE(boxes.boxes.size(), 2);
        QCOMPARE(boxes.boxes[1].icon, QMessageBox::Critical);
        for (const auto& box : boxes.boxes) {
            const QPoint off = box.geometry.center() - window->frameGeometry().center();
            QVERIFY2(off.manhattanLength() <= 4, qPrintable(box.text));
        }
    }

    void keysOnButtons() {
        Open();
        // An identity that no profile has, so the capture adds one. With three profiles in place
        // the new one becomes "Profile 4".
        test::WriteBytes(folder->IniPath(), "[Settings]\r\nRealName=New\r\n" + kProfiles);
        window->GetCurrent->setFocus();
        QTest::keyClick(window->GetCurrent, Qt::Key_Space);  // presses it: a capture
        QCOMPARE(test::ListEntries(list), (QStringList{"Work", "Home", "Club", "Profile 4"}));
        QCOMPARE(window->Edit2->text(), QStringLiteral("New"));

        // This rewrite also drops the first "Profile 4" from the file, so the next capture finds
        // three profiles again and gives its new entry the same name.
        test::WriteBytes(folder->IniPath(), "[Settings]\r\nRealName=Newer\r\n" + kProfiles);
        QTest::keyClick(window->GetCurrent, Qt::Key_Return);  // presses it too
        QCOMPARE(window->Edit2->text(), QStringLiteral("Newer"));
        QVERIFY(folder->IniBytes().find("Profile 4={Newer}") != std::string::npos);

        // No cancel button: Escape presses nothing, on any button.
        const std::string before = "[Settings]\r\nRealName=Newest\r\n" + kProfiles;
        // After this the list is back to the three profiles. Had Escape pressed the button, a
        // capture of Newest would show as a fourth entry and as changed bytes.
        test::ChangeBehindTheWindow(*window, folder->IniPath(), before);
        QTest::keyClick(window->GetCurrent, Qt::Key_Escape);
        window->Exit->setFocus();
        QTest::keyClick(window->Exit, Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QCOMPARE(test::ListEntries(list), (QStringList{"Work", "Home", "Club"}));  // no capture
        QCOMPARE(folder->IniBytes(), before);
        // Return does press the focused button, so the window staying open above was due to Escape
        // and not to Exit ignoring keys.
        QTest::keyClick(window->Exit, Qt::Key_Return);
        QVERIFY(!window->isVisible());
    }
};

// Creates the QApplication and runs the private slots in the order they are declared. The include
// after it is needed because a class with Q_OBJECT stands in a source file, not in a header.
QTEST_MAIN(InteractionWindowTest)
#include "interaction_window_test.moc"
