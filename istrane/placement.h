#pragma once
// Where the calculator window goes on its first show: at least 780 by 640, no taller than the
// screen's available area allows, centred horizontally and 24 px below the top of that area.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace istrane {

inline constexpr int MIN_FIRST_WIDTH = 780;
inline constexpr int MIN_FIRST_HEIGHT = 640;
inline constexpr int BOTTOM_ROOM = 36;  // kept free under the window
inline constexpr int TOP_OFFSET = 24;   // below the top of the available area

// The first size from the window's minimum size hint.
QSize first_show_size(const QSize& minimum_hint);

// Whether a window of `minimum_height` is taller than the room that the available height leaves
// with the frame allowance and the free room below: then its body scrolls inside the window.
bool body_scrolls(int available_height, int frame_allowance, int minimum_height);

// The height the window must shrink to when it does not fit the available height with the frame
// allowance and the free room below: that room, or the minimum height when it is larger and the
// body does not scroll; nothing when it fits.
std::optional<int> fitted_height(int height, int available_height, int frame_allowance, int minimum_height);

// The top-left corner for a window of `size` in the available area (centred, floor division).
QPoint first_show_origin(const QRect& available, const QSize& size);

}  // namespace istrane
