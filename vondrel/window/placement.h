#pragma once
// Where the window and the tray popup go: pure geometry, no widget code. The arithmetic is wide
// enough for any int: a hand-edited settings file can hold any number.

#include "conditions/settings_values.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace vondrel {

// Clamps the top-left corner `p` of a `size` box into `area` with `margin` px on every side, using
// Qt's right() and bottom(); the lower bounds win when the box does not fit.
QPoint clamp_into(QPoint p, QSize size, const QRect& area, int margin);

// The remembered position (x, y) of a `size` window: left where it is when some work area contains
// the point, else clamped into the primary work area with a 10 px margin. None when there are no
// screens.
std::optional<QPoint> restored_position(QPoint stored, QSize size, const QList<QRect>& work_areas,
                                        const QRect& primary_area);

// The tray popup of `size` opened at the cursor: dx left and dy plus its height above the cursor,
// clamped into `area` with a 6 px margin.
QPoint popup_position(QPoint cursor, QSize size, const QRect& area, int dx, int dy);

// The settings as the window reads them for its placement: the stored position (none while either
// coordinate is null or no integer) and the tray popup's offset (the default where a value is no
// integer). Both are kept within a quarter of the int range.
std::optional<QPoint> stored_window_position(const Settings& cfg);
QPoint popup_offset(const Settings& cfg);

}  // namespace vondrel
