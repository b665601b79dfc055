#pragma once
// Where the window and the tray popup go: pure geometry, no widget code. The arithmetic is wide
// enough for any int: a hand-edited settings file can hold any number.

#include "settings_values.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace vondrel {

// Clamps the top-left corner `p` of a `size` box into `area` with `margin` px on every side, using
// Qt's right() and bottom(); the lower bounds win when the box does not fit.
QPoint clamp_into(QPoint p, QSize size, const QRect& area, int margin);

// Where a `size` window remembered at `stored` opens: there when the whole window lies on the work
// areas; else brought whole onto the work area that shows the most of it (the primary one when none
// shows any of it), 10 px from its edges (less where the window would not fit). None when there are
// no screens. Defined for every int position.
std::optional<QPoint> restored_position(QPoint stored, QSize size, const QList<QRect>& work_areas,
                                        const QRect& primary_area);

// Whether the whole `size` box at `p` lies on the work areas together.
bool lies_within(QPoint p, QSize size, const QList<QRect>& work_areas);

// Where a window of `size` stands whose user put it at `anchor` when it had `put_size`, on the
// screen with work area `area`: at the anchor while it does not reach past the area's right (bottom)
// edge; else it grows to the left (up) from the right (bottom) edge it had when put, or from the
// area's edge where that lay beyond it, and never past the area's left (top) edge for it. A window
// that grew to the left so goes back to where it was put when it narrows again.
QPoint kept_in_place(QPoint anchor, QSize put_size, QSize size, const QRect& area);

// The tray popup of `size` opened at the cursor: dx left and dy plus its height above the cursor,
// clamped into `area` with a 6 px margin.
QPoint popup_position(QPoint cursor, QSize size, const QRect& area, int dx, int dy);

// The settings as the window reads them for its placement: the stored position (none while either
// coordinate is null or no integer) and the tray popup's offset (the default where a value is no
// integer). Both are kept within a quarter of the int range.
std::optional<QPoint> stored_window_position(const Settings& cfg);
QPoint popup_offset(const Settings& cfg);

}  // namespace vondrel
