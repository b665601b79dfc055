/*
 * Each dimension is taken separately as the larger of the minimum size hint and its floor (780 by
 * 640).
 */
#include "placement.h"

#include <algorithm>

namespace istrane {

QSize first_show_size(const QSize& minimum_hint) {
    return {std::max(minimum_hint.width(), MIN_FIRST_WIDTH), std::max(minimum_hint.height(), MIN_FIRST_HEIGHT)};
}

}  // namespace istrane
