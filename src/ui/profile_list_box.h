#pragma once

#include <QListWidget>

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

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void UpdateScrollBar(int rowCount);
};

}  // namespace brisko
