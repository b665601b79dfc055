#pragma once
// The refresh period from the settings.

#include "settings_values.h"

#include <algorithm>
#include <cstdint>

namespace vondrel {

// refresh_minutes (a false-like value: 5; otherwise its integer value, a text without one: 5),
// kept within 1..60, in milliseconds.
inline int refresh_interval_ms(const kit::json::Value& refresh_minutes) {
    std::int64_t mins = 5;
    if (truth(refresh_minutes)) mins = to_int(refresh_minutes).value_or(5);
    mins = std::max<std::int64_t>(1, std::min<std::int64_t>(60, mins));
    return int(mins * 60 * 1000);
}

}  // namespace vondrel
