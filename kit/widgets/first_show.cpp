/*
 * Places a window on its first show: the room is the work area's height less both gaps and any
 * frame height, and the window's height is cut to that room when taller, then centred
 * horizontally.
 */
#include "first_show.h"

#include "text/floor_math.h"

#include <algorithm>
#include <cstdint>

namespace kit {

namespace {
int room(const QRect& avail, int frame_h) {
    // A negative frame height counts as zero.
    return avail.height() - FIRST_SHOW_TOP_GAP - FIRST_SHOW_BOTTOM_GAP - std::max(0, frame_h);
}
}  // namespace

bool body_scrolls(const QRect& avail, int min_height, int frame_h) { return min_height > room(avail, frame_h); }

QRect first_show_geometry(const QRect& avail, const QSize& size, int min_height, int frame_h) {
    const int max_h = room(avail, frame_h);
    int height = size.height();
    if (height > max_h) height = body_scrolls(avail, min_height, frame_h) ? max_h : std::max(max_h, min_height);
    // In 64 bits, so the difference cannot overflow; floor division keeps a window one pixel wider
    // than the area one pixel further left (1000 in 1001 gives 0, 1001 in 1000 gives -1).
    const auto dx = text::floor_div(std::int64_t{avail.width()} - size.width(), std::int64_t{2});
    return QRect(avail.x() + int(dx), avail.y() + FIRST_SHOW_TOP_GAP, size.width(), height);
}

}  // namespace kit
