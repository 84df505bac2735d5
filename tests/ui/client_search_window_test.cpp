// A start that names no client, in the program's own process, on a made-up home: the
// client found in a Wine prefix is used; several are offered; none, or the user's wish,
// opens the file chooser; a cancel gives the start-up messages and no window.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "box_answerer.h"
#include "startup/remembered_paths.h"
#include "support/temp_dir.h"
#include "sync/session.h"
#include "ui/appearance.h"
#include "ui/brisko_form.h"
#include "ui/client_chooser.h"

using namespace brisko;

namespace {

// Makes every folder of a path below `root`, then the file.
void Put(const std::string& root, const std::string& file) {
    for (std::size_t slash = file.find('/'); slash != std::string::npos;
         slash = file.find('/', slash + 1))
        std::filesystem::create_directory(test::FsPath(root + "/" + file.substr(0, slash)));
    test::WriteBytes(root + "/" + file, "");
}

// Acts on the dialogs as they open, one step each, and records their class and caption;
// one more than the steps is closed with Escape, so that a failing test cannot hang.
class DialogDriver : public QObject {
public:
    explicit DialogDriver(std::vector<std::function<void(QWidget*)>> steps)
        : steps_(std::move(steps)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible() || dialog == last_ ||
                qobject_cast<QMessageBox*>(dialog))
                return;
            last_ = dialog;
            seen << QString::fromLatin1(dialog->metaObject()->className()) + ": " +
                        dialog->windowTitle();
            if (steps_.empty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);  // one not asked for: seen, and gone
                return;
            }
            const auto step = steps_.front();
            steps_.erase(steps_.begin());
            step(dialog);
        });
        timer_.start(5);
    }
    QStringList seen;

private:
    std::vector<std::function<void(QWidget*)>> steps_;
    QPointer<QWidget> last_;  // a dialog gone may leave its address to the next
    QTimer timer_;
};

const QString kChoice = QStringLiteral("brisko::ClientChoiceDialog: Zoravi Dodazov Azarid");
const QString kFileChooser = QStringLiteral("QFileDialog: Where is Eudora.exe?");

}  // namespace

class ClientSearchWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    std::string home, own;

    std::string Client(const std::string& prefix, const std::string& folder) {
        Put(home, prefix + "/system.reg");
        Put(home, prefix + "/drive_c/" + folder + "/EUDORA.EXE");
        Put(home, prefix + "/drive_c/" + folder + "/EUDORA.INI");
        return home + "/" + prefix + "/drive_c/" + folder + "/EUDORA.EXE";
    }
    StartInput NoPaths() const { return StartInput{own + "/brisko", {}}; }
    static std::string FolderOf(const std::string& exe) { return exe.substr(0, exe.rfind('/')); }
    void ExpectStartedOn(const TBriskoForm& window, const std::string& exe) {
        QVERIFY(window.StartedWell());
        QCOMPARE(window.session().paths.clientExePath, exe);
        QCOMPARE(window.session().paths.clientIniPath, FolderOf(exe) + "/EUDORA.INI");
        // Kept for the next start, the command line's too.
        QCOMPARE(ReadRememberedPaths(ConfigFolder()), window.session().paths);
    }

private slots:
    void initTestCase() {
#ifdef _WIN32
        QSKIP(
            "On Windows the search finds no client: it looks in the Wine prefixes of a "
            "Linux home, and a Windows user names the client or picks it in the chooser");
#endif
        SetUpAppearance(*qApp);
    }
    void init() {
        dir = std::make_unique<test::TempDir>();
        home = dir->File("home");
        own = dir->File("bin");
        std::filesystem::create_directory(test::FsPath(home));
        std::filesystem::create_directory(test::FsPath(own));
        qputenv("HOME", QByteArray::fromStdString(home));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir->File("config")));
        qunsetenv("WINEPREFIX");
    }

    void theOneFoundIsUsedWithoutAQuestion() {
        const std::string exe = Client(".wine", "Program Files/Qualcomm/Eudora");
        DialogDriver dialogs({});
        TBriskoForm window(NoPaths());
        QCOMPARE(dialogs.seen, QStringList{});
        ExpectStartedOn(window, exe);

        // The next start takes the remembered paths without looking.
        std::filesystem::remove(test::FsPath(exe));
        Client(".other", "Eudora");
        Put(home, ".wine/drive_c/Program Files/Qualcomm/Eudora/EUDORA.EXE");
        TBriskoForm again(NoPaths());
        QCOMPARE(dialogs.seen, QStringList{});
        QCOMPARE(again.session().paths.clientExePath, exe);
    }

    void severalAreOfferedInAChoice() {
        Client(".wine", "Program Files/Eudora");
        const std::string second = Client(".mail", "Eudora");
        QStringList offered;
        DialogDriver dialogs({[&](QWidget* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("Clients"));
            for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
            list->setCurrentRow(0);  // the list is sorted: ~/.mail first
            QTest::keyClick(d, Qt::Key_Return);
        }});
        TBriskoForm window(NoPaths());
        QCOMPARE(dialogs.seen, QStringList{kChoice});
        QCOMPARE(offered,
                 (QStringList{QString::fromStdString(second),
                              QString::fromStdString(
                                  home + "/.wine/drive_c/Program Files/Eudora/EUDORA.EXE")}));
        ExpectStartedOn(window, second);
    }

    void otherOrNoneFoundAsksForTheFile() {
        Client(".wine", "Program Files/Eudora");
        Client(".mail", "Eudora");
        Put(home, "Windows/Eudora/Eudora.exe");
        Put(home, "Windows/Eudora/EUDORA.INI");
        std::string chosen = home + "/Windows/Eudora/Eudora.exe";
        auto choose = [&](QWidget* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            // selectFile() leaves the name box alone while it has the focus, which a busy
            // machine can give it first: the dialog would then accept its folder and stay.
            const QString path = QString::fromStdString(chosen);
            files->setDirectory(QFileInfo(path).absolutePath());
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QFileInfo(path).fileName());
            QMetaObject::invokeMethod(files, "accept");
        };
        {
            DialogDriver dialogs(
                {[](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("Other"))->click(); },
                 choose});
            TBriskoForm window(NoPaths());
            QCOMPARE(dialogs.seen, (QStringList{kChoice, kFileChooser}));
            ExpectStartedOn(window, chosen);
        }
        // Nothing found, nothing remembered: the file chooser at once.
        dir = std::make_unique<test::TempDir>();
        init();
        Put(home, "Windows/Eudora/Eudora.exe");
        Put(home, "Windows/Eudora/EUDORA.INI");
        chosen = home + "/Windows/Eudora/Eudora.exe";
        DialogDriver dialogs({choose});
        TBriskoForm window(NoPaths());
        QCOMPARE(dialogs.seen, QStringList{kFileChooser});
        ExpectStartedOn(window, chosen);
    }

    // A cancel, of the choice or of the file chooser: the start-up messages for Brisko's
    // own folder, then the end, with nothing remembered.
    void aCancelGivesTheStartUpMessages() {
        const QStringList expected = {
            QString::fromStdString("Cannot find .EXE file :" + own + "/EUDORA.EXE"),
            QString::fromStdString("Cannot find .INI file :" + own + "/EUDORA.INI")};
        for (const bool several : {false, true}) {
            if (several) {
                Client(".wine", "Program Files/Eudora");
                Client(".mail", "Eudora");
            }
            test::BoxAnswerer boxes;
            DialogDriver dialogs({[](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }});
            TBriskoForm window(NoPaths());
            QCOMPARE(dialogs.seen, QStringList{several ? kChoice : kFileChooser});
            QVERIFY(!window.StartedWell());
            QStringList said;
            for (const auto& box : boxes.boxes) said << box.text;
            QCOMPARE(said, expected);
            QCOMPARE(ReadRememberedPaths(ConfigFolder()), std::nullopt);
        }
    }
};

QTEST_MAIN(ClientSearchWindowTest)
#include "client_search_window_test.moc"
