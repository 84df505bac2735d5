#pragma once

#include <QWidget>

namespace brisko {

// A lowered box: a one-pixel rectangle, shadow colour on the top and left edges,
// highlight colour on the bottom and right ones.
class BevelFrame : public QWidget {
    Q_OBJECT
public:
    explicit BevelFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace brisko
