#include "row_fit.h"

#include "key_value_row.h"

#include "widgets/fitted_label.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vondrel {

namespace {

// The width the frames and layouts between `row` and its window take at the sides.
int room_around(const QWidget* row) {
    int px = 0;
    for (const QWidget* p = row->parentWidget(); p; p = p->parentWidget()) {
        px += p->width() - p->contentsRect().width();
        if (const QLayout* layout = p->layout()) {
            const QMargins m = layout->contentsMargins();
            px += m.left() + m.right();
        }
        if (p->isWindow()) break;
    }
    return px;
}

// What the window asks beyond its rows' width at a fractional scale (see fit).
constexpr int FRACTIONAL_SCALE_SLACK = 2;

}  // namespace

RowsWidth::RowsWidth(QWidget* window, const QList<KeyValueRow*>& rows, QSize base, std::function<void()> place)
    : QObject(window), _window(window), _rows(rows), _base(base), _place(std::move(place)) {
    window->installEventFilter(this);
    fit();
}

void RowsWidth::fit() {
    if (_fitting) return;
    _fitting = true;
    QWidget* w = _window;
    w->ensurePolished();
    const QScreen* screen = w->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const int avail = screen ? area.width() : std::numeric_limits<int>::max() / 4;
    QLayout* layout = w->layout();
    if (layout) layout->activate();
    for (KeyValueRow* row : _rows) row->v->set_whole_width_limit(std::max(1, avail - room_around(row) - row->key_room()));
    if (layout) layout->activate();
    // The rows' values now ask for their whole texts, as far as the screen allows.
    const int needed = w->minimumSizeHint().width();
    // At a fractional scale the window system places the window's edges on whole pixels of the
    // screen, and the window may come out a pixel or two narrower than asked: asked that much wider,
    // the widest value still has its line.
    const qreal ratio = w->devicePixelRatioF();
    const int rounding = ratio == std::floor(ratio) ? 0 : FRACTIONAL_SCALE_SLACK;
    int width = std::min(std::max(_base.width(), needed) + rounding, std::max(avail, needed));
    if (_held) width = std::max(width, w->width());
    const int for_width = w->hasHeightForWidth() ? w->heightForWidth(width) : -1;
    const int height = std::max({_base.height(), for_width, w->minimumSizeHint().height()});
    const QSize size = QSize(width, height).expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
    if (w->size() != size) w->resize(size);
    if (_place) _place();
    _fitting = false;
}

void RowsWidth::hold(bool held) {
    if (_held == held) return;
    _held = held;
    if (!held) fit();
}

bool RowsWidth::eventFilter(QObject* watched, QEvent* event) {
    // A layout request reaches the window's layout before its filters, so the rows' new sizes are in.
    if (watched == _window) {
        if (event->type() == QEvent::Show && !_screen_watched && _window->windowHandle()) {
            _screen_watched = true;
            connect(_window->windowHandle(), &QWindow::screenChanged, this, &RowsWidth::fit);
        }
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) fit();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vondrel
