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

    // A click on an entry (the one selected too: on the release, when the press did not
    // become a drag), or a move of the selection by the keyboard. Never when the program
    // fills the list or sets the selection.
    std::function<void()> onUserSelect;
    // A double-click, and Enter (or the keypad's Enter) on the selected entry.
    std::function<void()> onDoubleClick;
    // The Delete key on the selected entry.
    std::function<void()> onDeleteKey;

    // Dragging an entry out of the list. It begins once the pointer has moved 5 pixels
    // with the button held; the control under the pointer is asked whether it takes the
    // drop, and the pointer shows the answer. It stays inside the window, so that ordinary
    // mouse events drive it.
    static constexpr int kDragThreshold = 5;
    std::function<bool(QWidget* target, QPoint pos, DragState state)> acceptsDrop;
    std::function<void(QWidget* target, QPoint pos)> onDrop;
    bool Dragging() const { return dragging_; }
    // A press shows its entry as selected at once, and applies nothing until it ends as a
    // click or a drop; whoever takes a drop and then does nothing with it gives back the
    // selection as it was before the press.
    void RestoreSelectionBeforePress();
    // Sets the selection as the program does (none for -1), running no handler.
    void SetSelection(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateScrollBar(int rowCount);
    // What a screen reader says of the list besides its name: the profile on show.
    void DescribeCurrent();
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
    int rowBeforePress_ = -1;
};

}  // namespace brisko
