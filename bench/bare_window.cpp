// The floor of a window's start: a bare Qt Widgets window of Brisko's size, shown and
// left to its event loop.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.setFixedSize(262, 342);
    window.show();
    return app.exec();
}
