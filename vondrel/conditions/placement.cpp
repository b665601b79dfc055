#include "placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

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
    return std::max(low + margin, std::min(p, high - length - margin));
}

}  // namespace

QPoint clamp_into(QPoint p, QSize size, const QRect& area, int margin) {
    return {saturated(clamped_axis(p.x(), size.width(), area.left(), area.right(), margin)),
            saturated(clamped_axis(p.y(), size.height(), area.top(), area.bottom(), margin))};
}

namespace {

// One axis of a box at `at` of length `length` on an area from `start` of length `span`, in 64 bits
// so that no int position or size can overflow.
struct Span {
    qint64 at;
    qint64 length;
};

// The box's start moved into the area with `margin` at both ends, or a smaller margin where it
// would not fit (Qt's right(): start + span - 1); the area's start where it does not fit at all.
qint64 clamped_whole(Span box, qint64 start, qint64 span, qint64 margin) {
    const qint64 m = std::clamp<qint64>((span - 1 - box.length) / 2, 0, margin);
    return std::max(start + m, std::min(box.at, start + span - 1 - box.length - m));
}

qint64 overlap(Span box, qint64 start, qint64 span) {
    return std::max<qint64>(0, std::min(box.at + box.length, start + span) - std::max(box.at, start));
}

// A rectangle from (left, top) up to, not including, (right, bottom), in 64 bits.
struct Box {
    qint64 left, top, right, bottom;
};

// What is left of `pieces` once `area` is taken away: each piece that `area` overlaps is replaced
// by the parts of it above, below, left and right of the overlap.
std::vector<Box> without(const std::vector<Box>& pieces, const QRect& area) {
    const Box a{area.left(), area.top(), qint64(area.left()) + area.width(), qint64(area.top()) + area.height()};
    std::vector<Box> rest;
    for (const Box& b : pieces) {
        const qint64 top = std::max(b.top, a.top), bottom = std::min(b.bottom, a.bottom);
        const qint64 left = std::max(b.left, a.left), right = std::min(b.right, a.right);
        if (top >= bottom || left >= right) {
            rest.push_back(b);
            continue;
        }
        if (b.top < top) rest.push_back({b.left, b.top, b.right, top});
        if (bottom < b.bottom) rest.push_back({b.left, bottom, b.right, b.bottom});
        if (b.left < left) rest.push_back({b.left, top, left, bottom});
        if (right < b.right) rest.push_back({right, top, b.right, bottom});
    }
    return rest;
}

}  // namespace

bool lies_within(QPoint p, QSize size, const QList<QRect>& work_areas) {
    if (size.isEmpty()) return true;
    // Inside the areas' bounding box first: a place far off the screens is told at once.
    QRect bounds;
    for (const QRect& r : work_areas) bounds |= r;
    if (bounds.isEmpty() || p.x() < bounds.left() || p.y() < bounds.top() ||
        qint64(p.x()) + size.width() > qint64(bounds.left()) + bounds.width() ||
        qint64(p.y()) + size.height() > qint64(bounds.top()) + bounds.height())
        return false;
    std::vector<Box> rest{{p.x(), p.y(), qint64(p.x()) + size.width(), qint64(p.y()) + size.height()}};
    for (const QRect& r : work_areas) rest = without(rest, r);
    return rest.empty();
}

std::optional<QPoint> restored_position(QPoint stored, QSize size, const QList<QRect>& work_areas,
                                        const QRect& primary_area) {
    if (work_areas.isEmpty()) return std::nullopt;
    if (lies_within(stored, size, work_areas)) return stored;
    const Span x{stored.x(), size.width()};
    const Span y{stored.y(), size.height()};
    QRect target = primary_area;
    qint64 most = 0;
    for (const QRect& r : work_areas) {
        const qint64 shown = overlap(x, r.left(), r.width()) * overlap(y, r.top(), r.height());
        if (shown > most) {
            most = shown;
            target = r;
        }
    }
    return QPoint(int(clamped_whole(x, target.left(), target.width(), 10)),
                  int(clamped_whole(y, target.top(), target.height(), 10)));
}

QPoint kept_in_place(QPoint anchor, QSize put_size, QSize size, const QRect& area) {
    auto axis = [](Span box, qint64 put_length, qint64 start, qint64 span) {
        const qint64 end = start + span;
        if (box.at + box.length <= end) return box.at;
        const qint64 kept_end = std::min(box.at + put_length, end);
        return std::max(start, std::min(box.at, kept_end - box.length));
    };
    return QPoint(int(axis({anchor.x(), size.width()}, put_size.width(), area.left(), area.width())),
                  int(axis({anchor.y(), size.height()}, put_size.height(), area.top(), area.height())));
}

QPoint popup_position(QPoint cursor, QSize size, const QRect& area, int dx, int dy) {
    const QPoint start(saturated(std::int64_t(cursor.x()) - dx),
                       saturated(std::int64_t(cursor.y()) - dy - size.height()));
    return clamp_into(start, size, area, 6);
}

std::optional<QPoint> stored_window_position(const Settings& cfg) {
    const kit::json::Value& x = setting(cfg, Key::WindowX);
    const kit::json::Value& y = setting(cfg, Key::WindowY);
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
