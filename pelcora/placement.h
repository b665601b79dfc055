#pragma once
// Where the planner window goes on its first show, and the program folder.

#include <QRect>
#include <QString>

namespace pelcora {

inline constexpr int TOP_GAP = 24;
inline constexpr int BOTTOM_GAP = 12;

// Whether the window's content, `min_height` tall, is taller than the room between the two gaps of
// the work area `avail`: then the body scrolls inside the window. `frame_h` is what a native frame
// adds to the height.
bool body_scrolls(const QRect& avail, int min_height, int frame_h = 0);

// The window's geometry after its first show inside the work area `avail`: the width is kept, the
// height shortened when it would not fit between the two gaps (never below `min_height`, unless the
// body scrolls: then it fills the room exactly), the window centred horizontally with its top
// TOP_GAP below the top of the work area.
QRect first_show_geometry(const QRect& avail, const QSize& size, int min_height, int frame_h = 0);

// The folder that holds the running executable, absolute, with symbolic links resolved.
QString _app_dir();

}  // namespace pelcora
