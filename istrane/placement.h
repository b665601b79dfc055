#pragma once
// The calculator window's least size on its first show: at least 780 by 640. The kit's first-show
// rule (widgets/first_show.h) then fits it to the screen's available height and places it.

#include <QSize>

namespace istrane {

inline constexpr int MIN_FIRST_WIDTH = 780;
inline constexpr int MIN_FIRST_HEIGHT = 640;

// The first size from the window's minimum size hint.
QSize first_show_size(const QSize& minimum_hint);

}  // namespace istrane
