#pragma once
// Where a tall program window (istrane, pelcora) goes on its first show: centred horizontally, its
// top 24 px below the top of the screen's work area and at least 12 px kept free below it.

#include <QRect>
#include <QSize>

namespace kit {

inline constexpr int FIRST_SHOW_TOP_GAP = 24;
inline constexpr int FIRST_SHOW_BOTTOM_GAP = 12;

// Whether the window's content, `min_height` tall, is taller than the room between the two gaps of
// the work area `avail`: then the body scrolls inside the window. `frame_h` is what a native frame
// adds to the height.
bool body_scrolls(const QRect& avail, int min_height, int frame_h = 0);

// The window's geometry after its first show inside the work area `avail`: the width is kept, the
// height shortened when it would not fit between the two gaps (never below `min_height`, unless the
// body scrolls: then it fills the room exactly), the window centred horizontally (floor division)
// with its top FIRST_SHOW_TOP_GAP below the top of the work area.
QRect first_show_geometry(const QRect& avail, const QSize& size, int min_height, int frame_h = 0);

}  // namespace kit
