#include "ui/pictures.h"

#include <QImage>
#include <QPixmap>

#include "ui/pictures/brisko_icon.xpm"
#include "ui/pictures/exec.xpm"
#include "ui/pictures/exit.xpm"
#include "ui/pictures/get_current.xpm"

namespace brisko {

namespace {

// The drawing with the colour of its bottom-left pixel made transparent.
QImage WithTransparentBackground(const char* const* xpm) {
    QImage image = QImage(xpm).convertToFormat(QImage::Format_ARGB32);
    const QRgb background = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == background)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

// The disabled look: every drawn pixel becomes grey, with a white copy one pixel right
// and down behind it, so the shapes appear pressed into the button's face.
QImage Embossed(const QImage& normal) {
    QImage result(normal.size(), QImage::Format_ARGB32);
    result.fill(qRgba(0, 0, 0, 0));
    auto drawn = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= normal.width() || y >= normal.height())
            return false;
        const QRgb p = normal.pixel(x, y);
        // Light pixels (white faces, yellow, cyan) stay open; dark outlines form the shape.
        return qAlpha(p) != 0 && qGray(p) < 160;
    };
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            if (drawn(x - 1, y - 1))
                result.setPixel(x, y, qRgb(255, 255, 255));
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            if (drawn(x, y))
                result.setPixel(x, y, qRgb(127, 127, 127));
    return result;
}

QPixmap Doubled(const QImage& image) {
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

void AddImage(QIcon& icon, const QImage& image, QIcon::Mode mode) {
    icon.addPixmap(QPixmap::fromImage(image), mode);
    icon.addPixmap(Doubled(image), mode);
}

}  // namespace

QIcon ButtonIcon(ButtonPicture picture) {
    const char* const* xpm = picture == ButtonPicture::Exec         ? exec_xpm
                             : picture == ButtonPicture::GetCurrent ? get_current_xpm
                                                                    : exit_xpm;
    const QImage normal = WithTransparentBackground(xpm);
    QIcon icon;
    AddImage(icon, normal, QIcon::Normal);
    AddImage(icon, Embossed(normal), QIcon::Disabled);
    return icon;
}

QIcon ApplicationIcon() {
    QIcon icon;
    AddImage(icon, QImage(brisko_icon_xpm), QIcon::Normal);
    return icon;
}

}  // namespace brisko
