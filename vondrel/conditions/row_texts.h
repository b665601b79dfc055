#pragma once
// What the rows show where there is nothing to show.

#include <QChar>

namespace vondrel {

// A value there is none of (no figure, no time, nothing written yet): an em dash.
inline constexpr QChar DASH{0x2014};

}  // namespace vondrel
