// The main window as it is laid out: its controls, their places and flags, focus and tab
// order, hints, and the profile list's sideways scrolling.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "ui/appearance.h"
#include "ui/hint_controller.h"
#include "ui/name_box.h"
#include "ui/picture_button.h"
#include "ui/profile_list_box.h"
#include "window_fixture.h"

using namespace brisko;

class WindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, so the windows they build find the
    // application-wide appearance in place.
    void initTestCase() { SetUpAppearance(*qApp); }

    void windowProperties() {
        test::MailFolder folder("[Settings]\r\n");
        auto window = folder.MakeWindow();
        // The caption, then the settings file the window switches.
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Brisko - Devodo Zadore - ") +
                     QDir::toNativeSeparators(QString::fromStdString(folder.IniPath())));
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Zoravi Dodazov Azarid"));
        QVERIFY(QGuiApplication::applicationDisplayName() == QApplication::applicationName());
        QCOMPARE(window->size(), QSize(262, 342));
        QCOMPARE(window->minimumSize(), window->maximumSize());  // cannot be resized
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!window->windowIcon().isNull());
        QCOMPARE(window->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
    }

    void controlsGeometryAndFlags() {
        test::MailFolder folder("[Settings]\r\n");
        auto window = folder.MakeWindow();
        // Each rectangle is x, y, width, height. The list, the bevel and the Exit button share a
        // right edge: 16 + 233 and 216 + 33 both give 249, which leaves 13 of the window's 262
        // pixels.
        const struct {
            const char* name;
            QRect geometry;
        } controls[] = {
            {"ProfileList", {16, 16, 233, 121}}, {"Bevel1", {16, 144, 233, 161}},
            {"Edit1", {24, 169, 200, 20}},       {"Edit2", {24, 203, 200, 20}},
            {"Edit3", {24, 238, 200, 20}},       {"Edit4", {24, 272, 200, 20}},
            {"Exec", {16, 312, 137, 25}},        {"GetCurrent", {168, 312, 33, 25}},
            {"Exit", {216, 312, 33, 25}},
        };
        for (const auto& c : controls) {
            // Found by object name, so a changed objectName fails here even when the layout is the
            // same; the tab order test relies on these names too.
            auto* w = window->findChild<QWidget*>(QString::fromLatin1(c.name));
            QVERIFY2(w, c.name);
            QCOMPARE(w->geometry(), c.geometry);
        }
        // Each label starts 17 pixels above its edit box: 152 for the box at 169, 255 for the one
        // at 272. No size is listed because it follows from the caption and the font.
        const struct {
            QLabel* label;
            const char* caption;
            QPoint place;
        } labels[] = {
            {window->Label1, "Profile Name", {24, 152}},
            {window->Label2, "Real Name", {24, 186}},
            {window->Label3, "POP Account", {24, 221}},
            {window->Label4, "Return Address", {24, 255}},
        };
        for (const auto& l : labels) {
            QCOMPARE(l.label->text(), QString::fromLatin1(l.caption));
            QCOMPARE(l.label->pos(), l.place);
            QCOMPARE(l.label->size(), l.label->sizeHint());
            QVERIFY(l.label->font().bold());
            QCOMPARE(l.label->font().pixelSize(), 13);
        }
        QVERIFY(window->Edit1->isEnabled());
        QVERIFY(!window->Edit1->isReadOnly());
        // NoFocus comes on top of the disabled state, so these boxes would stay out of the tab
        // order even if they were enabled.
        for (QLineEdit* box : {window->Edit2, window->Edit3, window->Edit4}) {
            QVERIFY(box->isReadOnly());
            QVERIFY(!box->isEnabled());
            QCOMPARE(box->focusPolicy(), Qt::NoFocus);
        }
        // With both default flags off, Qt does not pick one of these buttons as the one that Enter
        // presses in a dialog.
        for (PictureButton* b : {window->Exec, window->GetCurrent, window->Exit}) {
            QVERIFY(b->text().isEmpty());
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
            QCOMPARE(b->iconSize(), QSize(16, 16));
            // The buttons carry no text, so without a disabled picture a disabled one would look
            // blank.
            QVERIFY(!b->icon().pixmap(16, 16, QIcon::Disabled).toImage().isNull());
        }
        QVERIFY(window->Exec->isEnabled());
        QVERIFY(window->GetCurrent->isEnabled());
        // This holds because the window has not been shown: its first activation can add an entry,
        // which is why the scrolling test clears the list before it counts.
        QCOMPARE(window->ProfileList->count(), 0);
        QCOMPARE(window->ProfileList->currentRow(), -1);
        QCOMPARE(window->font().pixelSize(), 11);
    }

    // The window names installed families where the design's are missing: each control
    // must still get the face, and the text the width, that Qt gives the design's own
    // family through the substitutions.
    void textUsesTheFontTheDesignFamilyResolvesTo() {
        test::MailFolder folder("[Settings]\r\n");
        auto window = folder.MakeWindow();
        const struct {
            QWidget* widget;
            const char* design;
        } controls[] = {
            {window.get(), "MS Sans Serif"},
            {window->Label1, "Arial Rounded MT Bold"},
            {window->Edit1, "Arial Rounded MT Bold"},
            {window->Exec, "Arial"},
        };
        for (const auto& c : controls) {
            // A copy of the widget's own font keeps size and weight equal, so a difference in face
            // or width can only come from the family.
            QFont designed = c.widget->font();
            designed.setFamilies({QString::fromLatin1(c.design)});
            const QString caption = QStringLiteral("Return Address");
            // QFontInfo gives the family that was really matched, while QFont would only repeat
            // the one asked for.
            QCOMPARE(QFontInfo(c.widget->font()).family(), QFontInfo(designed).family());
            QCOMPARE(QFontMetrics(c.widget->font()).horizontalAdvance(caption),
                     QFontMetrics(designed).horizontalAdvance(caption));
        }
        // An installed family is asked for as it is; a missing one without an installed
        // substitute keeps its name, so that Qt's own choice stands.
        QCOMPARE(InstalledFamily("Liberation Sans"), QStringLiteral("Liberation Sans"));
        // This depends on the machine's fonts: Liberation Sans must be installed and the rounded
        // Arial must not be.
        QCOMPARE(InstalledFamily("Arial Rounded MT Bold"), QStringLiteral("Liberation Sans"));
        QCOMPARE(InstalledFamily("No Such Face"), QStringLiteral("No Such Face"));
    }

    void buttonPictureHasTransparentBackground() {
        const QImage image = ButtonIcon(ButtonPicture::Exec).pixmap(16, 16).toImage();
        QCOMPARE(image.size(), QSize(16, 16));
        // Image rows count from the top, so (0, 15) is the bottom left corner.
        QCOMPARE(qAlpha(image.pixel(0, 15)), 0);                  // the olive background
        // A QColor made from a pixel value ignores its alpha, so only the colour is compared here.
        QCOMPARE(QColor(image.pixel(7, 13)), QColor(Qt::black));  // the envelope's edge
    }

    void focusStartsOnExecAndTabCycles() {
        test::MailFolder folder("[Settings]\r\n");
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        QCOMPARE(QApplication::focusWidget(), window->Exec);
        QStringList cycle;
        // There are five tab stops, so the fifth press must come back to Exec. Edit2 to Edit4 are
        // disabled and are passed over.
        for (int i = 0; i < 5; ++i) {
            // The focus moves with each press, so the target has to be looked up again every time.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            cycle << QApplication::focusWidget()->objectName();
        }
        // As the window is laid out: the list, the name box below it, the buttons from the left.
        QCOMPARE(cycle, (QStringList{"GetCurrent", "Exit", "ProfileList", "Edit1", "Exec"}));
        QStringList back;
        for (int i = 0; i < 5; ++i) {
            // Qt reports Shift+Tab as Backtab. The walk starts on Exec, where the forward one
            // ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            back << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(back, (QStringList{"Edit1", "ProfileList", "Exit", "GetCurrent", "Exec"}));
    }

    void theListShowsWhenItHasTheFocus() {
        test::MailFolder folder(
            "[Settings]\r\nRealName=Bo\r\n[Brisko]\r\nWork={Ann}\r\nHome={Bo}\r\n");
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        ProfileListBox* list = window->ProfileList;
        // The current RealName, Bo, is the one stored under Home, the second profile, so row 1 is
        // expected and not Work's row 0.
        QCOMPARE(list->currentRow(), 1);
        // The selected row's edge, in the colour of its text: a frame that stands out on the
        // selection's colour, and only while the list has the focus.
        const QRect row = list->visualItemRect(list->item(1));
        const QRgb text = list->palette().color(QPalette::HighlightedText).rgb();
        // Counts the pixels on the row's top edge that have the text colour. Each call paints the
        // list afresh, so the states before and after the focus change can be compared.
        const auto framePixels = [&] {
            const QImage image = list->viewport()->grab().toImage();
            int n = 0;
            for (int x = row.left(); x <= row.right(); ++x) n += image.pixel(x, row.top()) == text;
            return n;
        };
        // The focus is still on Exec, so no frame may be drawn yet.
        QCOMPARE(framePixels(), 0);
        list->setFocus(Qt::TabFocusReason);
        // A quarter of the width is enough, so a dotted frame, which colours only some of the
        // pixels, passes too.
        QVERIFY(framePixels() > row.width() / 4);
    }

    void hintsShowAfterTheirPause() {
        test::MailFolder folder("[Settings]\r\n");
        auto window = folder.MakeWindow();
        QCOMPARE(window->Exec->toolTip(), QStringLiteral("Run Eudora"));
        QCOMPARE(window->GetCurrent->toolTip(),
                 QStringLiteral("Update Brisko from current Eudora settings"));
        QCOMPARE(window->Exit->toolTip(), QStringLiteral("Exit without running Eudora"));

        test::ShowAndActivate(*window);
        auto* hints = window->findChild<HintController*>();
        QVERIFY(hints);
        // No tip has been shown yet, so the full pause applies.
        QCOMPARE(hints->PauseForNextTip(), 500);  // ms, the window's own hint pause
        QTest::mouseMove(window->Exec, QPoint(10, 10));
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10),
                          window->Exec->mapToGlobal(QPointF(10, 10)));
        // The enter event is sent by hand, so the test does not wait for the platform to report
        // the pointer's arrival.
        QApplication::sendEvent(window->Exec, &enter);
        // The macro serves the event loop while it polls, which the pause needs in order to run
        // out; 2000 ms is only the upper limit.
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 2000);
        QCOMPARE(QToolTip::text(), QStringLiteral("Run Eudora"));

        // Leaving a showing tip for the next button at once gives the short pause.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(window->Exec, &leave);
        // sendEvent returns after the event has been handled, so the controller already knows of
        // the leave, and the pause falls from 500 to 50.
        QCOMPARE(hints->PauseForNextTip(), 50);
    }

    void listRunsIntoColumnsAndScrollsSidewaysOnly() {
        test::MailFolder folder("[Settings]\r\n");
        auto window = folder.MakeWindow();
        test::ShowAndActivate(*window);
        ProfileListBox* list = window->ProfileList;
        list->clear();  // the capture at the first activation filled in the client's identity
        // Nine rows of 13 pixels take 117 of the list's 121, so they fit in one column; the last
        // starts at 8 * 13 = 104.
        for (int i = 0; i < 9; ++i) list->addItem(QStringLiteral("Profile %1").arg(i + 1));
        QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(list->visualItemRect(list->item(8)).topLeft(), QPoint(0, 8 * 13));

        for (int i = 9; i < 25; ++i) list->addItem(QStringLiteral("Profile %1").arg(i + 1));
        // Lets the events queued by the new items run before the scroll bars and item places are
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(list->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        // The scroll bar now takes some of the height, so a column holds fewer than the nine rows
        // above: 7 rows need 91 pixels, 8 would need 104.
        const int rows = list->RowsPerColumn();
        QCOMPARE(rows, 7);
        QCOMPARE(list->visualItemRect(list->item(rows)).topLeft(), QPoint(231, 0));
        // Item 24 is 3 * 7 + 3, so it stands in the fourth column and fourth row, at (693, 39).
        // These places are relative to the viewport and hold only while the list is not scrolled.
        QCOMPARE(list->visualItemRect(list->item(24)).topLeft(), QPoint(3 * 231, 3 * 13));

        // The wheel steps a column sideways.
        QWheelEvent wheel(QPointF(20, 20), list->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // One notch is a delta of -120. It is a vertical turn, yet it must move the sideways bar
        // by one column width, from 0 to 231.
        QApplication::sendEvent(list->viewport(), &wheel);
        QCOMPARE(list->horizontalScrollBar()->value(), 231);
        QCOMPARE(list->verticalScrollBar()->value(), 0);

        // No events are processed before the next check, so the list must hide the bar again
        // within clear() itself.
        list->clear();
        QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
};

// Supplies main() with the QApplication that widgets need and that qApp refers to. The moc include
// must follow, as the Q_OBJECT class is defined in a source file.
QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
