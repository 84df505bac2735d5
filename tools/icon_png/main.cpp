// Writes the application icon as the PNG files a desktop's icon theme takes: 32 x 32 as
// drawn, and 256 x 256 with each pixel made a block of 8 x 8, so that menus and docks show
// it crisp. Run by the build: icon_png OUTPUT_FOLDER.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "ui/pictures.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon_png OUTPUT_FOLDER\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QImage icon = brisko::ApplicationIcon().pixmap(32, 32).toImage();
    const QImage large = icon.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!icon.save(folder + QStringLiteral("/brisko-32.png")) ||
        !large.save(folder + QStringLiteral("/brisko-256.png")))
        return 1;
    return 0;
}
