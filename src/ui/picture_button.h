#pragma once

#include <QPushButton>

#include "ui/pictures.h"

namespace brisko {

// A button that shows only a 16 x 16 picture (normal and disabled images) and its hint.
// Enter or Space presses it while it has the focus; it is never a default button.
class PictureButton : public QPushButton {
    Q_OBJECT
public:
    PictureButton(ButtonPicture picture, const QString& hint, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace brisko
