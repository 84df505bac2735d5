#include "ui/profile_list_box.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <utility>

namespace brisko {

ProfileListBox::ProfileListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::currentRowChanged, this, &ProfileListBox::DescribeCurrent);
    connect(this, &QListWidget::itemChanged, this, &ProfileListBox::DescribeCurrent);
    connect(this, &QListWidget::itemSelectionChanged, this, &ProfileListBox::DescribeCurrent);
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
    if (parent)
        parent->window()->installEventFilter(this);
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

void ProfileListBox::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (!hasFocus())
        return;
    // Where the keyboard acts: a dotted frame around the selected row, or around the first
    // row's place when none is selected, so that the focus shows even in an empty list.
    const bool onRow = currentItem() != nullptr;
    const QRect row = onRow ? visualItemRect(currentItem()) : QRect(0, 0, kColumnWidth, kRowHeight);
    QPainter painter(viewport());
    painter.setPen(
        QPen(palette().color(onRow ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine));
    painter.drawRect(row.adjusted(0, 0, -1, -1));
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

QItemSelectionModel::SelectionFlags ProfileListBox::selectionCommand(const QModelIndex& index,
                                                                     const QEvent*) const {
    // One entry selected at all times once one is: no Ctrl-click to take it away.
    return index.isValid() ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate;
}

void ProfileListBox::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        event->accept();
        return;
    }
    rowBeforePress_ = currentRow();
    QListWidget::mousePressEvent(event);
    setCurrentRow(index.row());
    armed_ = true;
    ignoreRelease_ = false;
    pressPos_ = event->position().toPoint();
}

void ProfileListBox::SetSelection(int row) {
    if (row >= 0 && row < count()) {
        setCurrentRow(row);
        return;
    }
    setCurrentRow(-1);
    clearSelection();
}

void ProfileListBox::RestoreSelectionBeforePress() {
    SetSelection(rowBeforePress_);
}

void ProfileListBox::mouseMoveEvent(QMouseEvent* event) {
    if (!armed_ || !(event->buttons() & Qt::LeftButton)) {
        armed_ = false;
        QListWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = event->position().toPoint() - pressPos_;
    if (!dragging_ && (qAbs(moved.x()) >= kDragThreshold || qAbs(moved.y()) >= kDragThreshold)) {
        dragging_ = true;
        QGuiApplication::setOverrideCursor(Qt::ForbiddenCursor);
    }
    if (dragging_)
        MoveDrag(event->globalPosition().toPoint());
    event->accept();  // the held button never drags the selection along
}

void ProfileListBox::mouseReleaseEvent(QMouseEvent* event) {
    const bool pressed = std::exchange(armed_, false);
    if (std::exchange(ignoreRelease_, false)) {
        event->accept();
        return;
    }
    if (!dragging_) {
        QListWidget::mouseReleaseEvent(event);
        // The press ends as a click: only now is its entry applied, so that a press that
        // becomes a drag has changed nothing where the drag does not end in a drop.
        if (pressed && onUserSelect)
            onUserSelect();
        return;
    }
    MoveDrag(event->globalPosition().toPoint());
    const QPointer<QWidget> target = dragTarget_;
    const bool accepted = dragAccepted_;
    QPoint pos;
    TargetAt(event->globalPosition().toPoint(), pos);
    EndDrag();
    event->accept();
    if (accepted && target && onDrop)
        onDrop(target, pos);
    else
        RestoreSelectionBeforePress();
}

void ProfileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // Also in an empty list, or below the last entry: the handler then finds no selection.
    armed_ = false;
    if (onDoubleClick)
        onDoubleClick();
    event->accept();
}

QWidget* ProfileListBox::TargetAt(const QPoint& globalPos, QPoint& posInTarget) const {
    QWidget* top = window();
    QWidget* target = top->childAt(top->mapFromGlobal(globalPos));
    if (target)
        posInTarget = target->mapFromGlobal(globalPos);
    return target;
}

void ProfileListBox::MoveDrag(const QPoint& globalPos) {
    QPoint pos;
    QWidget* target = TargetAt(globalPos, pos);
    if (target != dragTarget_) {
        if (dragTarget_ && acceptsDrop)
            acceptsDrop(dragTarget_, pos, DragState::Leave);
        dragTarget_ = target;
        dragAccepted_ = target && target->isEnabled() && acceptsDrop &&
                        acceptsDrop(target, pos, DragState::Enter);
    } else if (target) {
        dragAccepted_ =
            target->isEnabled() && acceptsDrop && acceptsDrop(target, pos, DragState::Move);
    }
    QGuiApplication::changeOverrideCursor(dragAccepted_ ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void ProfileListBox::EndDrag() {
    dragging_ = false;
    dragTarget_ = nullptr;
    dragAccepted_ = false;
    QGuiApplication::restoreOverrideCursor();
}

void ProfileListBox::CancelDrag() {
    if (!dragging_)
        return;
    if (dragTarget_ && acceptsDrop)
        acceptsDrop(dragTarget_, QPoint(), DragState::Leave);
    EndDrag();
    armed_ = false;  // the release that follows is no click either
    ignoreRelease_ = true;
    RestoreSelectionBeforePress();
}

bool ProfileListBox::eventFilter(QObject* watched, QEvent* event) {
    // The mouse goes elsewhere when another program takes the focus or the window is
    // minimised: a drag then ends, dropping nothing.
    if (watched == window() && dragging_ &&
        (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide ||
         (event->type() == QEvent::WindowStateChange && window()->isMinimized())))
        CancelDrag();
    return QListWidget::eventFilter(watched, event);
}

bool ProfileListBox::event(QEvent* event) {
    if (event->type() == QEvent::UngrabMouse)
        CancelDrag();
    return QListWidget::event(event);
}

int ProfileListBox::NextStartingWith(QChar c) const {
    // From the entry after the current one on, round to the start: as a list box finds the
    // next entry for a typed letter.
    const int n = count();
    for (int step = 1; step <= n; ++step) {
        const int row = (qMax(currentRow(), -1) + step) % n;
        if (item(row)->text().startsWith(c, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

void ProfileListBox::keyPressEvent(QKeyEvent* event) {
    if (dragging_) {
        // Escape calls the drag off, as the platform's own drag does; other keys wait.
        if (event->key() == Qt::Key_Escape)
            CancelDrag();
        event->accept();
        return;
    }
    const int n = count();
    const int rows = RowsPerColumn();
    const int page = rows * qMax(1, viewport()->width() / kColumnWidth);
    const int current = currentRow();
    int target = current;
    switch (event->key()) {
        case Qt::Key_Up:
            target = current - 1;
            break;
        case Qt::Key_Down:
            target = current + 1;
            break;
        case Qt::Key_Left:
            target = current - rows;
            break;
        case Qt::Key_Right:
            target = current + rows;
            break;
        case Qt::Key_PageUp:
            target = current - page;
            break;
        case Qt::Key_PageDown:
            target = current + page;
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = n - 1;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Runs the selected profile, as a double-click on it does.
            event->accept();
            if (current >= 0 && !event->isAutoRepeat() && onDoubleClick)
                onDoubleClick();
            return;
        case Qt::Key_Delete:
            event->accept();
            rowBeforePress_ = current;  // a delete answered "Cancel" keeps it selected
            if (current >= 0 && !event->isAutoRepeat() && onDeleteKey)
                onDeleteKey();
            return;
        default: {
            // A typed character moves to the next entry that starts with it: a letter, a
            // digit, or any other sign that names may begin with.
            const QString text = event->text();
            if (text.size() != 1 || !text[0].isPrint() || text[0].isSpace()) {
                event->ignore();
                return;
            }
            target = NextStartingWith(text[0]);
            event->accept();
            if (target >= 0 && target != current)
                Select(target);
            return;
        }
    }
    event->accept();
    if (n == 0)
        return;
    if (current < 0 && event->key() != Qt::Key_End)
        target = 0;
    target = qBound(0, target, n - 1);
    if (target != current)
        Select(target);
}

void ProfileListBox::Select(int row) {
    setCurrentRow(row);
    scrollToItem(item(row));
    if (onUserSelect)
        onUserSelect();
}

void ProfileListBox::DescribeCurrent() {
    const QListWidgetItem* current = currentItem();
    setAccessibleDescription(current && current->isSelected() ? current->text() : QString());
}

// A list that takes the focus says which entry is current, as a native list does: the
// focus is the entry's, so that a screen reader reads it after the list's name.
void ProfileListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    DescribeCurrent();
    const QListWidgetItem* current = currentItem();
    if (!current || !current->isSelected() || !QAccessible::isActive())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(row(current));
    QAccessible::updateAccessibility(&focus);
}

}  // namespace brisko
