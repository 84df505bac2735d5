/*
 * Sets up an icon button with its hint and makes Enter click it, leaving other keys to
 * QPushButton.
 */
#include "ui/picture_button.h"

#include <QKeyEvent>

#include "ui/appearance.h"

namespace brisko {

PictureButton::PictureButton(ButtonPicture picture, const QString& hint, QWidget* parent)
    : QPushButton(parent) {
    setIcon(ButtonIcon(picture));
    setIconSize(QSize(16, 16));
    setToolTip(hint);
    setAutoDefault(false);
    setDefault(false);
    QFont font(InstalledFamily("Arial"));
    font.setPixelSize(19);
    setFont(font);
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    // Holding Enter clicks once here; its auto-repeats go on to the base class.
    if (!event->isAutoRepeat() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace brisko
