#pragma once

#include <QListWidget>
#include <QPointer>
#include <functional>

#include "ui/drag_state.h"

namespace brisko {

// The profile list: rows 13 pixels high running down a column 231 pixels wide, further
// columns to the right, scrolled sideways only. The horizontal bar appears only when the
// rows no longer fit one column, so that nine rows fit before any bar shows.
class ProfileListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 13;
    static constexpr int kColumnWidth = 231;

    explicit ProfileListBox(QWidget* parent);

    // How many rows one column shows, with or without the horizontal bar.
    int RowsPerColumn() const;

    // A press on an entry (the one selected too), or a move of the selection by the
    // keyboard. Never when the program fills the list or sets the selection.
    std::function<void()> onUserSelect;
    std::function<void()> onDoubleClick;

    // Dragging an entry out of the list. It begins once the pointer has moved 5 pixels
    // with the button held; the control under the pointer is asked whether it takes the
    // drop, and the pointer shows the answer. It stays inside the window, so that ordinary
    // mouse events drive it.
    static constexpr int kDragThreshold = 5;
    std::function<bool(QWidget* target, QPoint pos, DragState state)> acceptsDrop;
    std::function<void(QWidget* target, QPoint pos)> onDrop;
    bool Dragging() const { return dragging_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void UpdateScrollBar(int rowCount);
    // The control under a point of the screen, and whether it takes the drop there.
    QWidget* TargetAt(const QPoint& globalPos, QPoint& posInTarget) const;
    void MoveDrag(const QPoint& globalPos);
    void EndDrag();
    // The user's move of the selection by the keyboard.
    void Select(int row);
    // Ends a drag that runs without a drop.
    void CancelDrag();
    // The next entry after the current one, round to the first, whose text starts with c.
    int NextStartingWith(QChar c) const;

    bool armed_ = false;
    bool dragging_ = false;
    QPoint pressPos_;
    QPointer<QWidget> dragTarget_;
    bool dragAccepted_ = false;
    bool ignoreRelease_ = false;  // the release after a drag was called off
};

}  // namespace brisko
