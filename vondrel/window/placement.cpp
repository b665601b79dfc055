#include "placement.h"

#include <QRegion>

#include <algorithm>

namespace vondrel {

QPoint clamp_into(QPoint p, QSize size, const QRect& area, int margin) {
    const int x = std::max(area.left() + margin, std::min(p.x(), area.right() - size.width() - margin));
    const int y = std::max(area.top() + margin, std::min(p.y(), area.bottom() - size.height() - margin));
    return {x, y};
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

}  // namespace

bool lies_within(QPoint p, QSize size, const QList<QRect>& work_areas) {
    if (size.isEmpty()) return true;
    // Inside the areas' bounding box first, so that the rectangle below can be made without overflow.
    QRect bounds;
    for (const QRect& r : work_areas) bounds |= r;
    if (bounds.isEmpty() || p.x() < bounds.left() || p.y() < bounds.top() ||
        qint64(p.x()) + size.width() > qint64(bounds.left()) + bounds.width() ||
        qint64(p.y()) + size.height() > qint64(bounds.top()) + bounds.height())
        return false;
    QRegion rest(QRect(p, size));
    for (const QRect& r : work_areas) rest -= r;
    return rest.isEmpty();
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
    return clamp_into(QPoint(cursor.x() - dx, cursor.y() - dy - size.height()), size, area, 6);
}

}  // namespace vondrel
