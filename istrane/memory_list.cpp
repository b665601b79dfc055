/*
 * A list view of wrapped, variable-height lines, with its own row geometry. _bottoms holds each
 * laid-out row's bottom edge in content pixels. Each bottom is found by wrapping the row's text to
 * the viewport width less padding. Hit tests, scrolling, cursor moves and selection all search
 * that vector. Model changes cut it back from the first affected row, and the rows after are laid
 * out again. A list scrolled to its end stays there through layouts and resizes.
 */
#include "memory_list.h"

#include "constants.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace istrane {

namespace {

// The width a line wraps to: two PAD_X margins off the viewport, at least 1 px so the layout never
// gets a zero or negative width.
int text_width_for(int viewport_width) { return std::max(1, viewport_width - 2 * MemoryList::PAD_X); }

// Breaks `layout`'s text into lines of at most `width` px, at word boundaries where it can and
// anywhere inside a word (a long run of digits) where it must; returns the height of the lines.
int lay_out(QTextLayout& layout, int width) {
    QTextOption option;
    // A long run of digits has no word boundary, so it breaks inside itself rather than running
    // past the right edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    // Lines stand apart by the font's leading, as in Qt's own wrapped text.
    const qreal leading = QFontMetricsF(layout.font()).leading();
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Leading goes only between lines, never above the first.
        if (line.lineNumber() > 0) y += leading;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Rounded up so a fractional height such as 37.2 keeps the last line whole at 38 px.
    return int(std::ceil(y));
}

}  // namespace

MemoryList::MemoryList(QWidget* parent) : QListWidget(parent) {
    // Rows differ in height, so scrolling is by pixel. Text wraps to the viewport, so nothing ever
    // needs a horizontal bar.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
}

// An empty text still gets one font line, and PAD_Y is added above and below.
int MemoryList::row_height(const QString& text, const QFont& font, int viewport_width) {
    QTextLayout layout(text, font);
    const int text_h = lay_out(layout, text_width_for(viewport_width));
    return std::max(text_h, QFontMetrics(font).height()) + 2 * PAD_Y;
}

// upper_bound takes the first bottom greater than y, so a y on a row's bottom edge belongs to the
// next row. With bottoms {30, 70}, y 29 gives row 0, y 30 gives row 1, and y 70 gives -1.
int MemoryList::_row_at(int y) const {
    if (y < 0) return -1;
    const auto it = std::upper_bound(_bottoms.begin(), _bottoms.end(), y);
    return it == _bottoms.end() ? -1 : int(it - _bottoms.begin());
}

// This is also true when the list does not scroll, since both value and maximum are 0.
bool MemoryList::_at_bottom() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

// Bottoms already computed are kept unless `all` is set, the width changed or the model has fewer
// rows. Rows are then laid out from the first one missing, in order, because each bottom builds on
// the row above.
void MemoryList::_layout_rows(bool all) {
    const int w = viewport()->width();
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (all || w != _laid_out_width || int(_bottoms.size()) > rows) _bottoms.clear();
    _laid_out_width = w;
    _bottoms.reserve(std::size_t(rows));
    const QFont f = font();
    for (int row = int(_bottoms.size()); row < rows; ++row) {
        const QString text = model()->index(row, 0, rootIndex()).data(Qt::DisplayRole).toString();
        _bottoms.push_back(_top(row) + row_height(text, f, w));
    }
}

// A row not yet laid out has an empty rect. Content coordinates become viewport ones by
// subtracting the scroll offset.
QRect MemoryList::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= int(_bottoms.size())) return {};
    const int top = _top(index.row());
    return QRect(0, top - verticalOffset(), viewport()->width(), _bottoms[std::size_t(index.row())] - top);
}

void MemoryList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.row() >= int(_bottoms.size())) return;
    QScrollBar* bar = verticalScrollBar();
    const int top = _top(index.row());
    const int bottom = _bottoms[std::size_t(index.row())];
    const int view_h = viewport()->height();
    const int off = bar->value();
    switch (hint) {
    case PositionAtTop: bar->setValue(top); break;
    case PositionAtBottom: bar->setValue(bottom - view_h); break;
    // The row is centred. With top 100, bottom 140 and a view 200 high, the value is 100 - (200 -
    // 40) / 2 = 20.
    case PositionAtCenter: bar->setValue(top - (view_h - (bottom - top)) / 2); break;
    case EnsureVisible:
        // A row taller than the list shows its beginning.
        if (top < off || bottom - top > view_h) bar->setValue(top);
        else if (bottom > off + view_h) bar->setValue(bottom - view_h);
        break;
    }
}

// A point left or right of the viewport hits no row, whatever its height.
QModelIndex MemoryList::indexAt(const QPoint& point) const {
    if (point.x() < 0 || point.x() >= viewport()->width()) return {};
    const int row = _row_at(point.y() + verticalOffset());
    return row < 0 ? QModelIndex() : model()->index(row, 0, rootIndex());
}

// With no current row, Up and Previous go to the last row, and Down and Next to row 0 (-1 + 1).
// Page moves take the row one viewport above or below the current row's top. Paging down past the
// end takes the last row.
QModelIndex MemoryList::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = int(_bottoms.size());
    if (rows == 0) return {};
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int view_h = viewport()->height();
    int row = current;
    switch (action) {
    case MoveUp:
    case MovePrevious: row = current < 0 ? rows - 1 : current - 1; break;
    case MoveDown:
    case MoveNext: row = current + 1; break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = rows - 1; break;
    case MovePageUp: row = current < 0 ? 0 : _row_at(std::max(0, _top(current) - view_h)); break;
    case MovePageDown: {
        const int at = current < 0 ? 0 : _top(current) + view_h;
        row = _row_at(at);
        if (row < 0) row = rows - 1;
        break;
    }
    // Any other action leaves the current row as it is.
    default: return currentIndex();
    }
    // The clamp keeps moves inside the list, so Up from row 0 (row -1) stays on row 0.
    row = std::clamp(row, 0, rows - 1);
    return model()->index(row, 0, rootIndex());
}

int MemoryList::horizontalOffset() const { return 0; }

int MemoryList::verticalOffset() const { return verticalScrollBar()->value(); }

// The rect's top and bottom are mapped to rows. A bottom past the last row selects through the
// last row. A top past every row selects nothing, but the empty selection still goes to the model
// with the flags.
void MemoryList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    const QRect r = rect.normalized();
    const int rows = int(_bottoms.size());
    int first = _row_at(std::max(0, r.top() + verticalOffset()));
    int last = _row_at(r.bottom() + verticalOffset());
    if (last < 0) last = rows - 1;
    QItemSelection selection;
    if (first >= 0 && first <= last)
        selection.select(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
    selectionModel()->select(selection, flags);
}

// Rows are stacked full width without gaps, so the rects of a range's first and last rows, joined,
// cover the whole range.
QRegion MemoryList::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex()) continue;
        const QRect top = visualRect(model()->index(range.top(), 0, rootIndex()));
        const QRect bottom = visualRect(model()->index(range.bottom(), 0, rootIndex()));
        region += top.united(bottom);
    }
    return region;
}

// The range lets the bar scroll the content height past the view's height. A line's spacing is one
// step, and the view's height is one page.
void MemoryList::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    const int view_h = viewport()->height();
    bar->setSingleStep(std::max(1, fontMetrics().lineSpacing()));
    bar->setPageStep(std::max(1, view_h));
    bar->setRange(0, std::max(0, content_height() - view_h));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

// The end position is read before laying out, so appended rows still leave the list at its end.
void MemoryList::doItemsLayout() {
    const bool keep_bottom = _at_bottom();
    _layout_rows(false);
    QAbstractItemView::doItemsLayout();
    if (keep_bottom) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// All heights are dropped. The rows are measured again on the next layout.
void MemoryList::reset() {
    _bottoms.clear();
    QAbstractItemView::reset();
    updateGeometries();
    viewport()->update();
}

void MemoryList::rowsInserted(const QModelIndex& parent, int start, int end) {
    // Lines are only ever appended; a line put anywhere else lays out the rows below it again.
    if (parent == rootIndex() && start < int(_bottoms.size())) _bottoms.resize(std::size_t(start));
    // The new rows are measured before the base class runs, so visualRect and scrollTo already
    // know them.
    _layout_rows(false);
    updateGeometries();
    viewport()->update();
    QAbstractItemView::rowsInserted(parent, start, end);
}

void MemoryList::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // The rows are still in the model here, so only the bottoms from `start` on are dropped now.
    if (parent == rootIndex() && start < int(_bottoms.size())) _bottoms.resize(std::size_t(start));
    // The rows after the removed ones are laid out again once the model has dropped them.
    scheduleDelayedItemsLayout();
}

void MemoryList::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                             const QList<int>& roles) {
    // Only a change of text or font, or a change naming no roles, can alter a height. Those rows
    // are measured again from the first changed row.
    if (top_left.isValid() && top_left.row() < int(_bottoms.size()) &&
        (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::FontRole))) {
        _bottoms.resize(std::size_t(top_left.row()));
        scheduleDelayedItemsLayout();
    }
    QAbstractItemView::dataChanged(top_left, bottom_right, roles);
}

void MemoryList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int off = verticalOffset();
    const int w = viewport()->width();
    const int rows = int(_bottoms.size());
    // Painting starts at the row under the exposed area's top. It stops once a row begins below
    // the area's bottom.
    int row = _row_at(std::max(0, area.top() + off));
    if (row < 0) return;
    const QColor text_colour{QLatin1String(C_RED)};
    const QColor selected_text{QLatin1String(C_RED_HOT)};
    const QColor selected_back{QLatin1String(C_SEL)};
    const QFont f = font();
    for (; row < rows && _top(row) - off <= area.bottom(); ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        const QRect band(0, _top(row) - off, w, _bottoms[std::size_t(row)] - _top(row));
        const bool selected = selectionModel() && selectionModel()->isSelected(index);
        if (selected) painter.fillRect(band, selected_back);
        painter.setPen(selected ? selected_text : text_colour);
        QTextLayout layout(index.data(Qt::DisplayRole).toString(), f, viewport());
        // Each row is wrapped again at the width its height came from, so the drawn lines fill the
        // stored band.
        lay_out(layout, text_width_for(w));
        layout.draw(&painter, QPointF(band.left() + PAD_X, band.top() + PAD_Y));
    }
}

void MemoryList::resizeEvent(QResizeEvent* event) {
    const bool keep_bottom = _at_bottom();
    QAbstractItemView::resizeEvent(event);
    // A change of width re-wraps every row. A change of height alone keeps the stored bottoms.
    if (viewport()->width() != _laid_out_width) _layout_rows(true);
    updateGeometries();
    if (keep_bottom) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void MemoryList::scrollContentsBy(int dx, int dy) { QAbstractItemView::scrollContentsBy(dx, dy); }

// The hint asks for the full height of every row at the current width.
QSize MemoryList::viewportSizeHint() const { return QSize(viewport()->width(), content_height()); }

}  // namespace istrane
