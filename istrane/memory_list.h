#pragma once
// The memory list: one plain-text line per calculation, oldest at the top. Every line wraps within
// the list's width, inside long digit runs too, and its row is as tall as its text; the list
// scrolls by pixels, so once it holds enough lines it is full from top to bottom with the newest
// line at the bottom. Rows keep their heights and tops in a running table: adding a line lays out
// that line alone, whatever the list already holds; only a new width lays out every line again.

#include <QListWidget>

#include <vector>

class QTextLayout;

namespace istrane {

class MemoryList : public QListWidget {
    Q_OBJECT
public:
    explicit MemoryList(QWidget* parent = nullptr);

    // Room around a line's text (the item padding of the program's sheet).
    static constexpr int PAD_X = 4;
    static constexpr int PAD_Y = 2;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void doItemsLayout() override;
    void reset() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                     const QList<int>& roles = QList<int>()) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    QSize viewportSizeHint() const override;

private:
    // The height a row needs for `text` in `font` when the list's viewport is `viewport_width` wide.
    static int row_height(const QString& text, const QFont& font, int viewport_width);
    // The height of every row together.
    int content_height() const { return _bottoms.empty() ? 0 : _bottoms.back(); }
    int _top(int row) const { return row == 0 ? 0 : _bottoms[std::size_t(row) - 1]; }
    // The row whose band holds the content height `y`, or -1 past the last one.
    int _row_at(int y) const;
    // Appends the rows of the model that have no height yet; lays out every row again first when
    // the width has changed since (or the table no longer matches the model).
    void _layout_rows(bool all);
    bool _at_bottom() const;

    // Bottom edge of each row in content pixels: a running sum of the row heights.
    std::vector<int> _bottoms;
    int _laid_out_width = -1;
};

}  // namespace istrane
