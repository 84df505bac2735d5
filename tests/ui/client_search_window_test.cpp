// A start that names no client, in the program's own process, on a made-up home: the
// client found in a Wine prefix is used; several are offered; none, or the user's wish,
// opens the file chooser; a client's settings come from the prefix's data folder, or the
// chooser "Where is Eudora.ini?"; a cancel ends the start without a box. On Windows, where
// no prefix is searched, the choosers alone.
#include <QApplication>
#include <QDir>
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
const QString kSettingsChooser = QStringLiteral("QFileDialog: Where is Eudora.ini?");

// A path as the window's core has it after a file chooser: on Windows with "\".
std::string Native(const std::string& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
}

// Picks `chosen` in a file chooser, by its name box.
std::function<void(QWidget*)> Choose(const std::string& chosen) {
    return [chosen](QWidget* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        // selectFile() leaves the name box alone while it has the focus, which a busy
        // machine can give it first: the dialog would then accept its folder and stay.
        const QString path = QString::fromStdString(chosen);
        files->setDirectory(QFileInfo(path).absolutePath());
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QFileInfo(path).fileName());
        QMetaObject::invokeMethod(files, "accept");
    };
}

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
    void ExpectStartedOn(const TBriskoForm& window, const std::string& exe,
                         std::string ini = "") {
        if (ini.empty())
            ini = FolderOf(exe) + "/EUDORA.INI";
        QVERIFY(window.StartedWell());
        QCOMPARE(window.session().paths.clientExePath, exe);
        QCOMPARE(window.session().paths.clientIniPath, ini);
        // Kept for the next start, the command line's too.
        QCOMPARE(ReadRememberedPaths(ConfigFolder()), window.session().paths);
    }

private slots:
    void initTestCase() { SetUpAppearance(*qApp); }
    void init() {
        dir = std::make_unique<test::TempDir>();
        home = dir->File("home");
        own = dir->File("bin");
        std::filesystem::create_directory(test::FsPath(home));
        std::filesystem::create_directory(test::FsPath(own));
        qputenv("HOME", QByteArray::fromStdString(home));
        qputenv("APPDATA", QByteArray::fromStdString(Native(home + "/AppData/Roaming")));
        qunsetenv("EUDORA");
        // Windows: the program folders are the made-up home's.
        qputenv("ProgramFiles(x86)", QByteArray::fromStdString(Native(home + "/Program Files (x86)")));
        qputenv("ProgramW6432", QByteArray::fromStdString(Native(home + "/Program Files")));
        qputenv("ProgramFiles", QByteArray::fromStdString(Native(home + "/Program Files")));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir->File("config")));
        qunsetenv("WINEPREFIX");
    }

    // Searching Wine prefixes is a thing of Linux.
    static bool NoPrefixes() {
#ifdef _WIN32
        return true;
#else
        return false;
#endif
    }

    void theOneFoundIsUsedWithoutAQuestion() {
        if (NoPrefixes())
            QSKIP("no Wine prefixes to search on Windows");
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

    // Today's install: the program in Program Files (x86), the settings in the user's data
    // folder of the same prefix, which is the mail folder too.
    void todaysInstallBringsItsDataFolder() {
        if (NoPrefixes())
            QSKIP("no Wine prefixes to search on Windows");
        Put(home, ".wine/system.reg");
        const std::string exe = home + "/.wine/drive_c/Program Files (x86)/Qualcomm/Eudora/Eudora.exe";
        const std::string data = home + "/.wine/drive_c/users/ann/AppData/Roaming/Qualcomm/Eudora";
        Put(home, ".wine/drive_c/Program Files (x86)/Qualcomm/Eudora/Eudora.exe");
        Put(home, ".wine/drive_c/users/ann/AppData/Roaming/Qualcomm/Eudora/Eudora.ini");
        DialogDriver dialogs({});
        TBriskoForm window(NoPaths());
        QCOMPARE(dialogs.seen, QStringList{});
        ExpectStartedOn(window, exe, data + "/Eudora.ini");
        QCOMPARE(window.session().paths.mailDir, data + "/");
        QVERIFY(window.windowTitle().endsWith(QString::fromStdString(data + "/Eudora.ini")));
    }

    // Windows: the client in either program folder, its settings in the user's data folder.
    void onWindowsTheProgramFoldersAreLookedIn() {
        if (!NoPrefixes())
            QSKIP("on Linux the Wine prefixes are searched");
        Put(home, "Program Files (x86)/Qualcomm/Eudora/Eudora.exe");
        Put(home, "AppData/Roaming/Qualcomm/Eudora/Eudora.ini");
        {
            DialogDriver dialogs({});
            TBriskoForm window(NoPaths());
            QCOMPARE(dialogs.seen, QStringList{});
            ExpectStartedOn(
                window, Native(home + "/Program Files (x86)") + "\\Qualcomm\\Eudora\\Eudora.exe",
                Native(home + "/AppData/Roaming") + "\\Qualcomm\\Eudora\\EUDORA.INI");
        }

        // Both: the choice, each entry with its settings file.
        Put(home, "Program Files/Eudora/Eudora.exe");
        std::filesystem::remove(test::FsPath(ConfigFolder() + "/last-start"));
        DialogDriver again({[](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }});
        TBriskoForm second(NoPaths());
        QCOMPARE(again.seen, QStringList{kChoice});
    }

    // Several clients, or several data folders of one: each entry names both.
    void severalAreOfferedInAChoice() {
        if (NoPrefixes())
            QSKIP("no Wine prefixes to search on Windows");
        const std::string first = Client(".wine", "Program Files/Eudora");
        const std::string second = Client(".mail", "Program Files (x86)/Qualcomm/Eudora");
        std::filesystem::remove(test::FsPath(FolderOf(second) + "/EUDORA.INI"));
        const std::string users = home + "/.mail/drive_c/users/";
        Put(home, ".mail/drive_c/users/ann/AppData/Roaming/Qualcomm/Eudora/EUDORA.INI");
        Put(home, ".mail/drive_c/users/bo/Application Data/Qualcomm/Eudora/EUDORA.INI");
        QStringList offered;
        DialogDriver dialogs({[&](QWidget* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("Clients"));
            for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
            list->setCurrentRow(1);  // sorted: ~/.mail first, its data folders in order
            QTest::keyClick(d, Qt::Key_Return);
        }});
        TBriskoForm window(NoPaths());
        QCOMPARE(dialogs.seen, QStringList{kChoice});
        const auto entry = [](const std::string& exe, const std::string& ini) {
            return QString::fromStdString(exe + "\n    " + ini);
        };
        QCOMPARE(offered,
                 (QStringList{
                     entry(second, users + "ann/AppData/Roaming/Qualcomm/Eudora/EUDORA.INI"),
                     entry(second, users + "bo/Application Data/Qualcomm/Eudora/EUDORA.INI"),
                     entry(first, FolderOf(first) + "/EUDORA.INI")}));
        ExpectStartedOn(window, second, users + "bo/Application Data/Qualcomm/Eudora/EUDORA.INI");
    }

    void otherOrNoneFoundAsksForTheFile() {
        Put(home, "Windows/Eudora/Eudora.exe");
        Put(home, "Windows/Eudora/EUDORA.INI");
        const std::string chosen = home + "/Windows/Eudora/Eudora.exe";
        if (!NoPrefixes()) {
            Client(".wine", "Program Files/Eudora");
            Client(".mail", "Eudora");
            DialogDriver dialogs(
                {[](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("Other"))->click(); },
                 Choose(chosen)});
            TBriskoForm window(NoPaths());
            QCOMPARE(dialogs.seen, (QStringList{kChoice, kFileChooser}));
            ExpectStartedOn(window, chosen);
            dir = std::make_unique<test::TempDir>();
            init();
            Put(home, "Windows/Eudora/Eudora.exe");
            Put(home, "Windows/Eudora/EUDORA.INI");
        }
        // Nothing found, nothing remembered: the file chooser at once. It hands the core
        // the system's own form of the path (on Windows "C:\...", never "C:/...").
        const std::string again = home + "/Windows/Eudora/Eudora.exe";
        DialogDriver dialogs({Choose(again)});
        TBriskoForm window(NoPaths());
        QCOMPARE(dialogs.seen, QStringList{kFileChooser});
        const std::string folder = Native(home + "/Windows/Eudora");
        ExpectStartedOn(window, Native(again),
                        folder + (NoPrefixes() ? "\\EUDORA.INI" : "/EUDORA.INI"));
    }

    // A client without settings beside it or in its data folder: "Where is Eudora.ini?",
    // opened at the data folder; the file chosen, and its folder as the mail folder.
    void settingsFoundNowhereAreAskedFor() {
        Put(home, "Program Files (x86)/Qualcomm/Eudora/Eudora.exe");
        Put(home, "AppData/Roaming/Qualcomm/Eudora/x");
        Put(home, ".wine/system.reg");
        Put(home, ".wine/drive_c/users/ann/AppData/Roaming/Qualcomm/Eudora/x");
        Put(home, "Mail Data/ann/EUDORA.INI");
        const std::string exe = Native(home + "/Program Files (x86)/Qualcomm/Eudora/Eudora.exe");
        const std::string ini = Native(home + "/Mail Data/ann/EUDORA.INI");
        const std::string data =
            NoPrefixes() ? home + "/AppData/Roaming/Qualcomm/Eudora"
                         : home + "/.wine/drive_c/users/ann/AppData/Roaming/Qualcomm/Eudora";
        QString openedAt;
        DialogDriver dialogs({[&](QWidget* d) {
            openedAt = qobject_cast<QFileDialog*>(d)->directory().absolutePath();
            Choose(ini)(d);
        }});
        TBriskoForm window(StartInput{own + "/brisko", {exe}});
        QCOMPARE(dialogs.seen, QStringList{kSettingsChooser});
        QCOMPARE(openedAt, QDir(QString::fromStdString(data)).absolutePath());
        QVERIFY(window.StartedWell());
        QCOMPARE(window.session().paths.clientIniPath, ini);
        QCOMPARE(window.session().paths.mailDir, Native(home + "/Mail Data/ann/"));
    }

    // A cancel, of the choice or of either file chooser: the end, status 1, with no box
    // after it (the user knows why) and nothing remembered.
    void aCancelEndsTheStartWithoutABox() {
        Put(home, "Eudora/Eudora.exe");
        const std::string exe = Native(home + "/Eudora/Eudora.exe");
        const auto cancel = [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); };
        struct Case {
            bool several;
            StartInput input;
            QString asked;
        };
        std::vector<Case> cases = {{false, NoPaths(), kFileChooser},
                                   {false, StartInput{own + "/brisko", {exe}}, kSettingsChooser}};
        if (!NoPrefixes())
            cases.push_back({true, NoPaths(), kChoice});
        for (const Case& c : cases) {
            if (c.several) {
                Client(".wine", "Program Files/Eudora");
                Client(".mail", "Eudora");
            }
            test::BoxAnswerer boxes;
            DialogDriver dialogs({cancel});
            TBriskoForm window(c.input);
            QCOMPARE(dialogs.seen, QStringList{c.asked});
            QVERIFY(!window.StartedWell());
            QCOMPARE(boxes.boxes.size(), 0);
            QCOMPARE(ReadRememberedPaths(ConfigFolder()), std::nullopt);
        }
    }
};

QTEST_MAIN(ClientSearchWindowTest)
#include "client_search_window_test.moc"
