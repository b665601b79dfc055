#include "placement.h"

#include "text/floor_math.h"

#include <algorithm>

namespace istrane {

QSize first_show_size(const QSize& minimum_hint) {
    return {std::max(minimum_hint.width(), MIN_FIRST_WIDTH), std::max(minimum_hint.height(), MIN_FIRST_HEIGHT)};
}

namespace {
int room_below(int available_height, int frame_allowance) { return available_height - BOTTOM_ROOM - frame_allowance; }
}  // namespace

bool body_scrolls(int available_height, int frame_allowance, int minimum_height) {
    return minimum_height > room_below(available_height, frame_allowance);
}

std::optional<int> fitted_height(int height, int available_height, int frame_allowance, int minimum_height) {
    const int room = room_below(available_height, frame_allowance);
    if (height <= room) return std::nullopt;
    if (body_scrolls(available_height, frame_allowance, minimum_height)) return room;
    return std::max(room, minimum_height);
}

QPoint first_show_origin(const QRect& available, const QSize& size) {
    const auto dx = kit::text::floor_div(std::int64_t(available.width()) - size.width(), std::int64_t(2));
    return {available.x() + int(dx), available.y() + TOP_OFFSET};
}

}  // namespace istrane
