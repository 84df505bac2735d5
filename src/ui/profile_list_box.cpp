#include "ui/profile_list_box.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace brisko {

ProfileListBox::ProfileListBox(QWidget* parent) : QListWidget(parent) {
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setGridSize(QSize(kColumnWidth, kRowHeight));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setTextElideMode(Qt::ElideNone);
    horizontalScrollBar()->setSingleStep(kColumnWidth);
}

int ProfileListBox::RowsPerColumn() const {
    return qMax(1, viewport()->height() / kRowHeight);
}

void ProfileListBox::UpdateScrollBar(int rowCount) {
    // The rows that fit while no bar takes room from the viewport.
    const int frame = 2 * frameWidth();
    const int rowsWithoutBar = qMax(1, (height() - frame) / kRowHeight);
    const bool needBar = rowCount > rowsWithoutBar;
    setHorizontalScrollBarPolicy(needBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Qt's list layout starts a new column when a row would reach the viewport's last
    // pixel, so a column exactly as tall as its rows would hold one row less. One pixel
    // more (over the frame's inner bottom line, where no row is drawn) keeps every row
    // that fits.
    setViewportMargins(0, 0, 0, needBar ? 0 : -1);
}

void ProfileListBox::rowsInserted(const QModelIndex& parent, int start, int end) {
    QListWidget::rowsInserted(parent, start, end);
    UpdateScrollBar(count());
}

void ProfileListBox::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QListWidget::rowsAboutToBeRemoved(parent, start, end);
    UpdateScrollBar(count() - (end - start + 1));
}

void ProfileListBox::reset() {
    QListWidget::reset();
    UpdateScrollBar(count());
}

void ProfileListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    UpdateScrollBar(count());
}

void ProfileListBox::wheelEvent(QWheelEvent* event) {
    // The wheel steps through columns, the only direction this list scrolls in.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - notches * kColumnWidth);
    }
    event->accept();
}

}  // namespace brisko
