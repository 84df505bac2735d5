// The floor of a window's start: a bare Qt Widgets window of Brisko's size, shown and
// left to its event loop. With --text it holds one line of text, and so pays, as every
// window with text does, for the system's fonts before it shows.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.setFixedSize(262, 342);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto* label = new QLabel(QStringLiteral("Profile Name"), &window);
        label->move(24, 152);
        label->resize(label->sizeHint());
    }
    window.show();
    return app.exec();
}
