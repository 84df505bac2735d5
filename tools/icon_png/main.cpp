// Draws the application icon for a desktop's icon theme: one PNG for each size the theme
// asks for, each drawn at that size from the shapes of data/brisko.svg (kept in step with
// it), never a small picture scaled up. Run by the build: icon_png OUTPUT_FOLDER.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cstdio>
#include <initializer_list>

namespace {

QPolygonF Polygon(std::initializer_list<QPointF> points) {
    return QPolygonF(QList<QPointF>(points));
}

// The icon on a 32-unit square, as the SVG has it.
QImage Draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 32.0;
    p.scale(unit, unit);
    // Outlines one pixel wide at least, so that the smallest sizes keep their edges.
    auto pen = [&](const char* colour) {
        QPen outline{QColor(QString::fromLatin1(colour))};
        outline.setWidthF(std::max(1.0, unit) / unit);
        outline.setJoinStyle(Qt::RoundJoin);
        return outline;
    };
    p.setPen(pen("#808080"));
    p.setBrush(QColor(QStringLiteral("#c0c0c0")));
    p.drawPolygon(
        Polygon({{1.5, 7.5}, {7, 2.5}, {7, 5}, {28.5, 5}, {28.5, 10}, {7, 10}, {7, 12.5}}));
    p.drawPolygon(
        Polygon({{30.5, 24.5}, {25, 19.5}, {25, 22}, {3.5, 22}, {3.5, 27}, {25, 27}, {25, 29.5}}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(QStringLiteral("#0000ff")));
    p.drawRect(QRectF(1, 15, 30, 2.5));
    p.setPen(pen("#000000"));
    p.setBrush(QColor(QStringLiteral("#ffff00")));
    p.drawPolygon(
        Polygon({{19.5, 2}, {11, 16}, {16, 16}, {12, 30}, {22, 13}, {17, 13}, {22.5, 2}}));
    return image;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon_png OUTPUT_FOLDER\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const int size : {16, 32, 48, 256})
        if (!Draw(size).save(folder + QStringLiteral("/brisko-%1.png").arg(size)))
            return 1;
    return 0;
}
