/*
 * Keeps the window and the tray popup on screen in 64-bit arithmetic: each axis is clamped between
 * the area's low edge plus the margin and its high edge less the length and the margin, and the
 * result is saturated back into int. Stored coordinates and offsets are first cut to a quarter of
 * the int range, so later sums with sizes stay far from overflow.
 */
#include "placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vondrel {

namespace {

int saturated(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Far beyond any screen, and far from the ends of int, so that a window moved there stays sane.
int within_quarter_range(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min() / 4, std::numeric_limits<int>::max() / 4));
}

std::int64_t clamped_axis(std::int64_t p, std::int64_t length, std::int64_t low, std::int64_t high, int margin) {
    // The low bound wins when the box is too big: area left 0, right() 99, length 120, margin 0
    // gives min(p, -21), then max(0, …) = 0.
    return std::max(low + margin, std::min(p, high - length - margin));
}

}  // namespace

QPoint clamp_into(QPoint p, QSize size, const QRect& area, int margin) {
    return {saturated(clamped_axis(p.x(), size.width(), area.left(), area.right(), margin)),
            saturated(clamped_axis(p.y(), size.height(), area.top(), area.bottom(), margin))};
}

std::optional<QPoint> restored_position(QPoint stored, QSize size, const QList<QRect>& work_areas,
                                        const QRect& primary_area) {
    if (work_areas.isEmpty()) return std::nullopt;
    for (const QRect& r : work_areas) {
        // Only the corner is tested: a point on any screen is kept even when the window reaches
        // past that screen's edge.
        if (r.contains(stored)) return stored;
    }
    return clamp_into(stored, size, primary_area, 10);
}

QPoint popup_position(QPoint cursor, QSize size, const QRect& area, int dx, int dy) {
    const QPoint start(saturated(std::int64_t(cursor.x()) - dx),
                       saturated(std::int64_t(cursor.y()) - dy - size.height()));
    return clamp_into(start, size, area, 6);
}

std::optional<QPoint> stored_window_position(const Settings& cfg) {
    const kit::json::Value& x = setting(cfg, Key::WindowX);
    const kit::json::Value& y = setting(cfg, Key::WindowY);
    // Either coordinate null, or not an integer, gives no stored position.
    if (x.is_null() || y.is_null()) return std::nullopt;
    const auto xi = to_int(x);
    const auto yi = to_int(y);
    if (!xi || !yi) return std::nullopt;
    return QPoint(within_quarter_range(*xi), within_quarter_range(*yi));
}

QPoint popup_offset(const Settings& cfg) {
    // An offset that is no integer gives the default one rather than no popup.
    return {within_quarter_range(setting_int(cfg, Key::TrayPopupDx)),
            within_quarter_range(setting_int(cfg, Key::TrayPopupDy))};
}

}  // namespace vondrel
