// The window as a screen reader reads it, through Qt's accessibility interfaces: the
// roles, names, descriptions and states of the controls, and the buttons' actions.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include "sync/session.h"
#include "ui/appearance.h"
#include "ui/name_box.h"
#include "ui/picture_button.h"
#include "ui/profile_list_box.h"
#include "window_fixture.h"

using namespace brisko;

namespace {

// The client's identity equals the profile Home, so the capture on the first activation finds a
// match and selects the second entry without adding a profile.
const std::string kIni =
    "[Settings]\r\nRealName=Bo\r\nPOPAccount=bo\r\nReturnAddress=bo@y\r\n"
    "[Brisko]\r\nWork={Ann},{ann},{ann@x},{}\r\nHome={Bo},{bo},{bo@y},{}\r\n";

// The result is null for an object without an accessible interface, so the tests check it before
// reading roles and names that matter.
QAccessibleInterface* Of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

}  // namespace

class AccessibilityWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpAppearance(*qApp); }

    void everyControlHasItsRoleAndName() {
        test::MailFolder folder(kIni);
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);

        QAccessibleInterface* frame = Of(window.get());
        QVERIFY(frame);
        QCOMPARE(frame->role(), QAccessible::Window);  // a frame on the desktop's bus
        // Named by its caption and the settings file it switches, which it describes too.
        const QString file =
            QDir::toNativeSeparators(QString::fromStdString(window->session().paths.clientIniPath));
        QCOMPARE(frame->text(QAccessible::Name),
                 QStringLiteral("Brisko - Devodo Zadore - ") + file);
        QCOMPARE(frame->text(QAccessible::Description), QStringLiteral("Settings file: ") + file);

        const struct {
            QWidget* control;
            QAccessible::Role role;
            const char* name;
            const char* description;
        } controls[] = {
            {window->ProfileList, QAccessible::List, "Profiles", "Home"},  // the one on show
            {window->Edit1, QAccessible::EditableText, "Profile Name", ""},
            {window->Edit2, QAccessible::EditableText, "Real Name", ""},
            {window->Edit3, QAccessible::EditableText, "POP Account", ""},
            {window->Edit4, QAccessible::EditableText, "Return Address", ""},
            {window->Exec, QAccessible::Button, "Run Eudora", "Run Eudora"},
            {window->GetCurrent, QAccessible::Button, "Update from Eudora",
             "Update Brisko from current Eudora settings"},
            {window->Exit, QAccessible::Button, "Exit", "Exit without running Eudora"},
        };
        for (const auto& c : controls) {
            QAccessibleInterface* a = Of(c.control);
            QVERIFY2(a, c.name);
            QCOMPARE(a->role(), c.role);
            QCOMPARE(a->text(QAccessible::Name), QString::fromLatin1(c.name));
            QCOMPARE(a->text(QAccessible::Description), QString::fromLatin1(c.description));
            QCOMPARE(a->parent()->object(), window.get());
        }
        // Each box is labelled by the label above it.
        const std::pair<QLabel*, QWidget*> labelled[] = {{window->Label1, window->Edit1},
                                                         {window->Label2, window->Edit2},
                                                         {window->Label3, window->Edit3},
                                                         {window->Label4, window->Edit4}};
        for (const auto& [label, box] : labelled) {
            const auto relations = Of(box)->relations(QAccessible::Label);
            QCOMPARE(relations.size(), 1);
            QCOMPARE(relations.first().first->object(), label);
        }

        // The list's entries are its items, by name; the one selected says so.
        QAccessibleInterface* list = Of(window->ProfileList);
        QCOMPARE(list->childCount(), 2);
        const char* names[] = {"Work", "Home"};
        for (int i = 0; i < 2; ++i) {
            QAccessibleInterface* item = list->child(i);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->text(QAccessible::Name), QString::fromLatin1(names[i]));
            QCOMPARE(bool(item->state().selected), i == 1);  // the client is Home
        }
    }

    // What a screen reader says when the list takes the focus: its name, then its
    // description, the profile on show; it follows the selection. (The focus event for the
    // entry itself goes out only with a screen reader there, which the offscreen platform
    // has not.)
    void theListTakingTheFocusSaysItsCurrentProfile() {
        test::MailFolder folder(kIni);
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        window->Exit->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(window->Exit, Qt::Key_Tab);  // round to the list, the first
        QVERIFY(window->ProfileList->hasFocus());
        QAccessibleInterface* list = Of(window->ProfileList);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Profiles"));
        QCOMPARE(list->text(QAccessible::Description), QStringLiteral("Home"));

        QTest::keyClick(window->ProfileList, Qt::Key_Up);
        QCOMPARE(list->text(QAccessible::Description), QStringLiteral("Work"));
        // A rename shows in it as it is typed.
        QTest::mouseClick(window->Edit1, Qt::LeftButton);
        QTest::keyClicks(window->Edit1, "s");
        QCOMPARE(list->text(QAccessible::Description), QStringLiteral("Works"));
        window->ProfileList->SetSelection(-1);
        QCOMPARE(list->text(QAccessible::Description), QString());
    }

    void theButtonsDefaultActionsDoWhatAClickDoes() {
        test::MailFolder folder(kIni);
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        // The new client identity matches neither stored profile, and both profiles are kept. The
        // capture must therefore add a third, which is named Profile 3.
        test::ChangeBehindTheWindow(
            *window, folder.IniPath(),
            "[Settings]\r\nRealName=Cy\r\n" + kIni.substr(kIni.find("[Brisko]")));
        // Presses a button as assistive software would, without mouse or key events. The press
        // must also be the first action offered, since that one is the default.
        const auto press = [](QWidget* button) {
            QAccessibleActionInterface* actions = Of(button)->actionInterface();
            QVERIFY(actions);
            QCOMPARE(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
            actions->doAction(QAccessibleActionInterface::pressAction());
        };
        press(window->GetCurrent);  // the capture: the new identity is stored
        // The press may take effect only after the action call has returned, so the list is polled
        // while events are processed.
        QTRY_COMPARE(test::ListEntries(window->ProfileList),
                     (QStringList{"Work", "Home", "Profile 3"}));
        press(window->Exit);
        QTRY_VERIFY(!window->isVisible());
    }
};

// The test class is declared in a source file, so the generated meta-object code has to be
// included after it.
QTEST_MAIN(AccessibilityWindowTest)
#include "accessibility_window_test.moc"
