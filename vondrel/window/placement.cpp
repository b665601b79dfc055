#include "placement.h"

#include <algorithm>

namespace vondrel {

QPoint clamp_into(QPoint p, QSize size, const QRect& area, int margin) {
    const int x = std::max(area.left() + margin, std::min(p.x(), area.right() - size.width() - margin));
    const int y = std::max(area.top() + margin, std::min(p.y(), area.bottom() - size.height() - margin));
    return {x, y};
}

std::optional<QPoint> restored_position(QPoint stored, QSize size, const QList<QRect>& work_areas,
                                        const QRect& primary_area) {
    if (work_areas.isEmpty()) return std::nullopt;
    for (const QRect& r : work_areas) {
        if (r.contains(stored)) return stored;
    }
    return clamp_into(stored, size, primary_area, 10);
}

QPoint popup_position(QPoint cursor, QSize size, const QRect& area, int dx, int dy) {
    return clamp_into(QPoint(cursor.x() - dx, cursor.y() - dy - size.height()), size, area, 6);
}

}  // namespace vondrel
